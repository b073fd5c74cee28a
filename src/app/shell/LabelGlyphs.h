#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>

#include <optional>

namespace stirwell {

// The tray label's short texts ("12:34", "5m", "3d", "Due", "Now") as strokes
// of a small monoline face of Stirwell's own, so that the tray icon is drawn
// without loading a font: fontconfig, FreeType and HarfBuzz would stay in
// the engine for good after the first label with text.
//
// Units: glyphs are 6 high (capitals and digits; lowercase 4), baseline at
// y = 6, drawn from x = 0; stroke them about 1 unit wide with round caps.
struct LabelGlyphs {
    QPainterPath strokes;
    // Dots (the colon) to fill as circles of the stroke's width.
    QList<QPointF> dots;
    double width = 0;

    static constexpr double kHeight = 6;

    // Null when `text` has a character the face lacks.
    [[nodiscard]] static std::optional<LabelGlyphs> layout(const QString &text);
};

} // namespace stirwell
