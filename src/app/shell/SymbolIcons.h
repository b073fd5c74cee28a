#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace stirwell {

// Stirwell's symbol set (SVGs embedded under ":/stirwell/symbols"), drawn in
// one colour at a given pixel size. Unknown names draw "figure.walk".
[[nodiscard]] QImage renderSymbol(const QString &name, const QColor &color, int pixels);
// The symbol's SVG with its strokes and fills in `color`; empty when even
// the fallback is missing.
[[nodiscard]] QByteArray symbolSvg(const QString &name, const QColor &color);

} // namespace stirwell
