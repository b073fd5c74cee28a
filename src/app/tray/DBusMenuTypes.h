#pragma once

#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace stirwell {

// A menu item and, to the depth asked for, its children, as
// com.canonical.dbusmenu lays them out: (ia{sv}av), each child a variant
// holding the same structure.
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    std::vector<DBusMenuLayoutItem> children;
};

// One item's properties, (ia{sv}).
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

// The names of properties one item no longer has, (ias).
struct DBusMenuItemPropertyNames {
    int id = 0;
    QStringList names;
};

// An event on an item, (isvu): id, event ("clicked", "hovered", "opened",
// "closed"), its data and the time it happened.
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuLayoutItem &item);
const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuLayoutItem &item);
QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuItemProperties &item);
const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuItemProperties &item);
QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuItemPropertyNames &item);
const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuItemPropertyNames &item);
QDBusArgument &operator<<(QDBusArgument &argument, const DBusMenuEvent &event);
const QDBusArgument &operator>>(const QDBusArgument &argument, DBusMenuEvent &event);

// Makes the types above known to QtDBus; idempotent.
void registerDBusMenuTypes();

} // namespace stirwell

Q_DECLARE_METATYPE(stirwell::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(stirwell::DBusMenuItemProperties)
Q_DECLARE_METATYPE(stirwell::DBusMenuItemPropertyNames)
Q_DECLARE_METATYPE(stirwell::DBusMenuEvent)
