/*
 * Loads a symbol's SVG from the embedded resources, falling back to "figure.walk" when the name is
 * unknown, recolours it, and rasterises it into a transparent square image of the requested size.
 */
#include "app/shell/SymbolIcons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace stirwell {

QByteArray symbolSvg(const QString &name, const QColor &color)
{
    QFile file(QStringLiteral(":/stirwell/symbols/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly)) {
        file.setFileName(QStringLiteral(":/stirwell/symbols/figure.walk.svg"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
    }
    QByteArray svg = file.readAll();
    // Each "currentColor" becomes the colour's #rrggbb name, which drops alpha; renderSymbol
    // applies the alpha instead as painter opacity.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    return svg;
}

QImage renderSymbol(const QString &name, const QColor &color, int pixels)
{
    const QByteArray svg = symbolSvg(name, color);
    if (svg.isEmpty())
        return {};
    QSvgRenderer renderer(svg);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter);
    return image;
}

} // namespace stirwell
