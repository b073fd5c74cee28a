#pragma once

#include "app/tray/DBusMenuTypes.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

#include <functional>
#include <optional>
#include <vector>

namespace stirwell {

// A flat menu of plain items and separators exported over
// com.canonical.dbusmenu, which tray hosts (Waybar, the GNOME Shell
// extension, Plasma) read to show a tray item's menu. Item ids start at 1;
// 0 is the root. A click arrives as the "clicked" event and runs the item's
// action after the call has been answered, so an action that ends the
// process does not leave the host without a reply.
class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    static inline const QString kUnknownId = QStringLiteral("com.canonical.dbusmenu.Error.UnknownId");

    explicit DBusMenuExporter(QObject *parent = nullptr);
    ~DBusMenuExporter() override;

    // Items are added before the menu is exported.
    int addItem(const QString &label, std::function<void()> onClicked);
    int addSeparator();
    // Shows or hides an item; hosts are told only when this changes it.
    void setVisible(int id, bool visible);
    [[nodiscard]] bool isVisible(int id) const;

    // Exports the menu at `path`; false when that is not possible.
    [[nodiscard]] bool exportOn(const QDBusConnection &bus, const QString &path);

    [[nodiscard]] uint version() const { return 3; }
    [[nodiscard]] QString textDirection() const { return QStringLiteral("ltr"); }
    [[nodiscard]] QString status() const { return QStringLiteral("normal"); }
    [[nodiscard]] QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                                stirwell::DBusMenuLayoutItem &layout);
    Q_SCRIPTABLE QList<stirwell::DBusMenuItemProperties> GetGroupProperties(const QList<int> &ids,
                                                                           const QStringList &propertyNames);
    Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString &name);
    Q_SCRIPTABLE void Event(int id, const QString &eventId, const QDBusVariant &data, uint timestamp);
    Q_SCRIPTABLE QList<int> EventGroup(const QList<stirwell::DBusMenuEvent> &events);
    Q_SCRIPTABLE bool AboutToShow(int id);
    Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors);

Q_SIGNALS:
    Q_SCRIPTABLE void ItemsPropertiesUpdated(const QList<stirwell::DBusMenuItemProperties> &updatedProps,
                                             const QList<stirwell::DBusMenuItemPropertyNames> &removedProps);
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);
    Q_SCRIPTABLE void ItemActivationRequested(int id, uint timestamp);

private:
    struct Item {
        int id = 0;
        QString label;
        bool separator = false;
        bool visible = true;
        std::function<void()> onClicked;
    };

    [[nodiscard]] const Item *find(int id) const;
    [[nodiscard]] bool knows(int id) const { return id == 0 || find(id); }
    [[nodiscard]] QVariantMap properties(int id, const QStringList &names) const;
    [[nodiscard]] bool handleEvent(int id, const QString &eventId);

    std::vector<Item> m_items;
    uint m_revision = 1;
    std::optional<QDBusConnection> m_bus;
};

} // namespace stirwell
