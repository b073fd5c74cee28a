#include "app/shell/SymbolIcons.h"

#include <QFile>
#include <QPainter>
#include <QQmlEngine>
#include <QSvgRenderer>

namespace stirwell {

namespace {

// The symbol's SVG with its strokes and fills in `color`.
QByteArray symbolSvg(const QString &name, const QColor &color)
{
    QFile file(QStringLiteral(":/stirwell/symbols/%1.svg").arg(name));
    if (!file.open(QIODevice::ReadOnly)) {
        file.setFileName(QStringLiteral(":/stirwell/symbols/figure.walk.svg"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
    }
    QByteArray svg = file.readAll();
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    return svg;
}

} // namespace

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

SymbolItem::SymbolItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_svg(symbolSvg(m_name, m_color))
{
    setAntialiasing(true);
}

void SymbolItem::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    m_svg = symbolSvg(m_name, m_color);
    update();
    Q_EMIT nameChanged();
}

void SymbolItem::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    m_svg = symbolSvg(m_name, m_color);
    update();
    Q_EMIT colorChanged();
}

void SymbolItem::paint(QPainter *painter)
{
    if (m_svg.isEmpty())
        return;
    QSvgRenderer renderer(m_svg);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(m_color.alphaF());
    renderer.render(painter, boundingRect());
}

void SymbolItem::registerType()
{
    static const bool registered = [] {
        qmlRegisterType<SymbolItem>("Stirwell.Symbols", 1, 0, "SymbolItem");
        return true;
    }();
    (void)registered;
}

} // namespace stirwell
