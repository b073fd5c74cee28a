/*
 * Serves the dbusmenu D-Bus interface for a flat list of items kept in m_items, where each id is
 * the item's position plus one and 0 is the root. Hosts read the menu through GetLayout,
 * GetGroupProperties and GetProperty, all of which build their maps in properties(). Clicks reach
 * handleEvent through Event or EventGroup, and handleEvent queues the item's action. setVisible
 * tells hosts about a change only once exportOn has stored a bus; it then emits
 * ItemsPropertiesUpdated and a LayoutUpdated carrying a raised revision.
 */
#include "app/tray/DBusMenuExporter.h"

#include <QMetaObject>

#include <algorithm>

namespace stirwell {

DBusMenuExporter::DBusMenuExporter(QObject *parent)
    : QObject(parent)
{
    registerDBusMenuTypes();
}

DBusMenuExporter::~DBusMenuExporter() = default;

int DBusMenuExporter::addItem(const QString &label, std::function<void()> onClicked)
{
    // No member removes items, so size plus one stays unique: after three items, the next id is 4.
    const int id = static_cast<int>(m_items.size()) + 1;
    m_items.push_back({id, label, false, true, std::move(onClicked)});
    return id;
}

int DBusMenuExporter::addSeparator()
{
    const int id = static_cast<int>(m_items.size()) + 1;
    m_items.push_back({id, QString(), true, true, {}});
    return id;
}

void DBusMenuExporter::setVisible(int id, bool visible)
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [id](const Item &item) { return item.id == id; });
    // An unknown id or an unchanged value returns without emitting anything.
    if (it == m_items.end() || it->visible == visible)
        return;
    it->visible = visible;
    // Before export the new value is only kept, and hosts first see it in GetLayout.
    if (!m_bus)
        return;
    // Hosts that keep the layout follow the property; hosts that re-read the
    // whole menu follow the new revision.
    emit ItemsPropertiesUpdated({{id, {{QStringLiteral("visible"), visible}}}}, {});
    emit LayoutUpdated(++m_revision, 0);
}

bool DBusMenuExporter::isVisible(int id) const
{
    const Item *item = find(id);
    return item && item->visible;
}

bool DBusMenuExporter::exportOn(const QDBusConnection &bus, const QString &path)
{
    if (!bus.isConnected())
        return false;
    m_bus = bus;
    return m_bus->registerObject(path, this,
                                 QDBusConnection::ExportAllProperties | QDBusConnection::ExportScriptableSlots
                                     | QDBusConnection::ExportScriptableSignals);
}

const DBusMenuExporter::Item *DBusMenuExporter::find(int id) const
{
    for (const Item &item : m_items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// Builds every property of an item and then filters it: the root has only children-display, a
// separator has type and a labelled item has label, while both get visible and an enabled that is
// always true; an unknown id gives an empty map. An empty names list returns everything, and
// unknown names are dropped, so ["label", "icon-name"] on item 2 returns only label.
QVariantMap DBusMenuExporter::properties(int id, const QStringList &names) const
{
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else if (const Item *item = find(id)) {
        if (item->separator)
            all.insert(QStringLiteral("type"), QStringLiteral("separator"));
        else
            all.insert(QStringLiteral("label"), item->label);
        all.insert(QStringLiteral("visible"), item->visible);
        all.insert(QStringLiteral("enabled"), true);
    }
    if (names.isEmpty())
        return all;
    QVariantMap chosen;
    for (const QString &name : names)
        if (all.contains(name))
            chosen.insert(name, all.value(name));
    return chosen;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList &propertyNames,
                                 DBusMenuLayoutItem &layout)
{
    if (!knows(parentId)) {
        // Once sendErrorReply has been called, QtDBus sends the error in place of the returned
        // value.
        sendErrorReply(kUnknownId, QStringLiteral("no menu item %1").arg(parentId));
        return 0;
    }
    layout = {parentId, properties(parentId, propertyNames), {}};
    // Only the root has children; a depth of 0 asks for the item alone.
    if (parentId == 0 && recursionDepth != 0)
        for (const Item &item : m_items)
            layout.children.push_back({item.id, properties(item.id, propertyNames), {}});
    return m_revision;
}

QList<DBusMenuItemProperties> DBusMenuExporter::GetGroupProperties(const QList<int> &ids,
                                                                   const QStringList &propertyNames)
{
    QList<DBusMenuItemProperties> result;
    // Unknown ids are left out silently instead of failing the whole call.
    for (int id : ids)
        if (knows(id))
            result.append({id, properties(id, propertyNames)});
    return result;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString &name)
{
    // For an unknown id this map is empty, so the checks below refuse it either way.
    const QVariantMap all = properties(id, {});
    if (!knows(id) || !all.contains(name)) {
        sendErrorReply(kUnknownId, QStringLiteral("no property %1 on menu item %2").arg(name).arg(id));
        return QDBusVariant(QVariant(QString()));
    }
    return QDBusVariant(all.value(name));
}

// Returns false only for ids that are not known. The root, events other than "clicked",
// separators, hidden items and items without an action all count as handled without doing
// anything.
bool DBusMenuExporter::handleEvent(int id, const QString &eventId)
{
    const Item *item = find(id);
    if (!knows(id))
        return false;
    if (eventId != QLatin1String("clicked") || !item || item->separator || !item->visible || !item->onClicked)
        return true;
    // After the reply: the action may end the process.
    QMetaObject::invokeMethod(this, item->onClicked, Qt::QueuedConnection);
    return true;
}

void DBusMenuExporter::Event(int id, const QString &eventId, const QDBusVariant &, uint)
{
    if (!handleEvent(id, eventId))
        sendErrorReply(kUnknownId, QStringLiteral("no menu item %1").arg(id));
}

QList<int> DBusMenuExporter::EventGroup(const QList<DBusMenuEvent> &events)
{
    QList<int> errors;
    for (const DBusMenuEvent &event : events)
        if (!handleEvent(event.id, event.eventId))
            errors.append(event.id);
    // The error goes out only when every event failed. With three events of which two name unknown
    // ids, both ids are returned and no error is sent; an empty list sends none.
    if (!events.isEmpty() && errors.size() == events.size())
        sendErrorReply(kUnknownId, QStringLiteral("no such menu items"));
    return errors;
}

bool DBusMenuExporter::AboutToShow(int)
{
    // The layout is always current: nothing to refresh before it opens.
    return false;
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int> &ids, QList<int> &idErrors)
{
    for (int id : ids)
        if (!knows(id))
            idErrors.append(id);
    // No item ever needs an update before the menu opens, so the list is always empty; unknown ids
    // are only reported through idErrors.
    return {};
}

} // namespace stirwell
