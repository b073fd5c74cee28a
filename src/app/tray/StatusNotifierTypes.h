#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

namespace stirwell {

// One image of a tray icon as hosts read it, (iiay): width, height and the
// pixels as ARGB32 in network byte order, row by row.
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
    friend bool operator==(const StatusNotifierPixmap &, const StatusNotifierPixmap &) = default;
};

// A tray item's tooltip, (sa(iiay)ss): icon name, icon images, title and
// description.
struct StatusNotifierToolTip {
    QString iconName;
    QList<StatusNotifierPixmap> icons;
    QString title;
    QString description;
};

QDBusArgument &operator<<(QDBusArgument &argument, const StatusNotifierPixmap &pixmap);
const QDBusArgument &operator>>(const QDBusArgument &argument, StatusNotifierPixmap &pixmap);
QDBusArgument &operator<<(QDBusArgument &argument, const StatusNotifierToolTip &toolTip);
const QDBusArgument &operator>>(const QDBusArgument &argument, StatusNotifierToolTip &toolTip);

// Makes the types above known to QtDBus; idempotent.
void registerStatusNotifierTypes();

} // namespace stirwell

Q_DECLARE_METATYPE(stirwell::StatusNotifierPixmap)
Q_DECLARE_METATYPE(stirwell::StatusNotifierToolTip)
