#pragma once

#include <QByteArray>
#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

namespace stirwell {

// A symbol as a Qt Quick item, for the QML screens ("SymbolItem" in the
// "Stirwell.Symbols" module; not final: QML derives from it). It paints
// straight into its own scene-graph node, which goes with its window: no
// image is left behind in Qt Quick's pixmap cache or texture tables once the
// screens are gone.
class SymbolItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit SymbolItem(QQuickItem *parent = nullptr);

    [[nodiscard]] const QString &name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] const QColor &color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

    // Makes the type known to QML; idempotent.
    static void registerType();

Q_SIGNALS:
    void nameChanged();
    void colorChanged();

private:
    QString m_name = QStringLiteral("figure.walk");
    QColor m_color = Qt::white;
    QByteArray m_svg;
};

} // namespace stirwell
