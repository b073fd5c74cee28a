/*
 * Converts values received over D-Bus into plain QVariants by recursion. A QDBusVariant is
 * unwrapped and converted again, a marshalled dictionary becomes a QVariantMap and a marshalled
 * array a QVariantList, each with its elements converted, and anything else is returned as it
 * came.
 */
#include "app/bus/DBusValues.h"

#include <QDBusArgument>
#include <QDBusVariant>

namespace stirwell {

QVariant plainDBusValue(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return plainDBusValue(value.value<QDBusVariant>().variant());
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return value;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // Any other marshalled type, such as a structure, comes back through asVariant and is not
    // unpacked further.
    switch (argument.currentType()) {
    case QDBusArgument::MapType: {
        QVariantMap map;
        argument.beginMap();
        while (!argument.atEnd()) {
            QString key;
            QDBusVariant entry;
            argument.beginMapEntry();
            // Each entry is read as a string key with a variant value, and each array element as a
            // variant.
            argument >> key >> entry;
            argument.endMapEntry();
            map.insert(key, plainDBusValue(entry.variant()));
        }
        argument.endMap();
        return map;
    }
    case QDBusArgument::ArrayType: {
        QVariantList list;
        argument.beginArray();
        while (!argument.atEnd()) {
            QDBusVariant entry;
            argument >> entry;
            list.append(plainDBusValue(entry.variant()));
        }
        argument.endArray();
        return list;
    }
    default:
        return argument.asVariant();
    }
}

} // namespace stirwell
