/*
 * A Qt Quick item that keeps an SVG document built from its symbol name and colour, rebuilt
 * whenever either changes. On each paint it renders that document fresh, scaled to the item's
 * bounds.
 */
#include "app/ui/SymbolItem.h"

#include "app/shell/SymbolIcons.h"

#include <QPainter>
#include <QQmlEngine>
#include <QSvgRenderer>

namespace stirwell {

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
    // The colour's alpha is applied as the painter's opacity, so a translucent colour fades the
    // whole symbol.
    painter->setOpacity(m_color.alphaF());
    renderer.render(painter, boundingRect());
}

void SymbolItem::registerType()
{
    // A function-local static is initialized once, so repeated calls register the type only once.
    static const bool registered = [] {
        qmlRegisterType<SymbolItem>("Stirwell.Symbols", 1, 0, "SymbolItem");
        return true;
    }();
    (void)registered;
}

} // namespace stirwell
