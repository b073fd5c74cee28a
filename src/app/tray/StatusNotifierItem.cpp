/*
 * Exports the application's tray item on the session bus under a bus name unique to this process,
 * and registers it with the StatusNotifierWatcher now and each time a watcher gets a new owner.
 * exportOn sets up the object, the name and the watcher tracking in that order and undoes the
 * object if claiming the name fails. The setters compare against the stored values before emitting
 * the matching change signal. Of the D-Bus methods, only Activate does anything, forwarding the
 * click as activated. The destructor gives back the object path and the name only when exportOn
 * succeeded.
 */
#include "app/tray/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QtEndian>

namespace stirwell {

StatusNotifierItem::StatusNotifierItem(const QString &id, const QString &title, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_title(title)
    , m_toolTipTitle(title)
    , m_menu(QStringLiteral("/"))
{
    registerStatusNotifierTypes();
}

StatusNotifierItem::~StatusNotifierItem()
{
    // m_bus is set only at the end of a successful exportOn, so nothing is unregistered otherwise.
    if (m_bus) {
        m_bus->unregisterObject(kObjectPath);
        (void)m_bus->unregisterService(m_serviceName);
    }
}

bool StatusNotifierItem::exportOn(const QDBusConnection &bus, const QDBusObjectPath &menu)
{
    // A set m_bus means the item is already exported, so a second call is refused.
    if (!bus.isConnected() || m_bus)
        return false;
    m_menu = menu;
    QDBusConnection connection = bus;
    if (!connection.registerObject(kObjectPath, this,
                                   QDBusConnection::ExportAllProperties | QDBusConnection::ExportScriptableSlots
                                       | QDBusConnection::ExportScriptableSignals))
        return false;
    // The pid keeps the name unique per process; pid 4242 gives a name ending in "-4242-1".
    m_serviceName = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    if (!connection.registerService(m_serviceName)) {
        // Undoing the object leaves m_bus empty, so a later exportOn may try again.
        connection.unregisterObject(kObjectPath);
        return false;
    }
    m_bus = connection;
    // Watch before looking, so that a watcher appearing in between is not
    // missed; each new owner is a host that knows nothing of the item yet.
    m_watcher = new QDBusServiceWatcher(kWatcherService, connection, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                // Any change of owner drops the registration; an empty newOwner means the watcher
                // has gone, and a new owner gets the item registered again.
                m_registered = false;
                if (!newOwner.isEmpty())
                    registerWithWatcher();
            });
    // isServiceRegistered is a blocking call, and value() is false when the call fails.
    if (connection.interface() && connection.interface()->isServiceRegistered(kWatcherService).value())
        registerWithWatcher();
    return true;
}

void StatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
                                                       kWatcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    // The call is asynchronous so exporting does not wait for the watcher's answer.
    auto *pending = new QDBusPendingCallWatcher(m_bus->asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *watcher) {
        // deleteLater, because the watcher is still emitting finished.
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        // After a refusal the item stays unregistered until the watcher's owner changes again.
        if (reply.isError()) {
            qWarning("stirwell: the tray host refused the item: %s", qPrintable(reply.error().message()));
            return;
        }
        m_registered = true;
        emit registered();
    });
}

StatusNotifierPixmap StatusNotifierItem::pixmapFrom(const QImage &image)
{
    // Converting to ARGB32 gives a fixed 32-bit pixel layout whatever the source format.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    StatusNotifierPixmap pixmap{argb.width(), argb.height(), QByteArray()};
    // Four bytes per pixel, so a 22 by 22 icon takes 1936 bytes, and pixels are copied one by one,
    // so any scanline padding is left out.
    pixmap.argb.resize(qsizetype(argb.width()) * argb.height() * 4);
    char *out = pixmap.argb.data();
    for (int y = 0; y < argb.height(); ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, out += 4)
            qToBigEndian<quint32>(row[x], out);
    }
    return pixmap;
}

void StatusNotifierItem::setIcon(const QList<QImage> &images)
{
    QList<StatusNotifierPixmap> icons;
    for (const QImage &image : images)
        icons.append(pixmapFrom(image));
    // The converted pixmaps are compared, so the same images set again emit no NewIcon.
    if (icons == m_icons)
        return;
    m_icons = icons;
    emit NewIcon();
}

void StatusNotifierItem::setToolTip(const QString &title, const QString &description)
{
    if (title == m_toolTipTitle && description == m_toolTipDescription)
        return;
    m_toolTipTitle = title;
    m_toolTipDescription = description;
    emit NewToolTip();
}

void StatusNotifierItem::setLabel(const QString &label, const QString &guide)
{
    if (label == m_label && guide == m_labelGuide)
        return;
    m_label = label;
    m_labelGuide = guide;
    emit XAyatanaNewLabel(m_label, m_labelGuide);
}

void StatusNotifierItem::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit NewStatus(m_status);
}

StatusNotifierToolTip StatusNotifierItem::toolTip() const
{
    // The tooltip carries no icon name or images, only the title and description.
    return {QString(), {}, m_toolTipTitle, m_toolTipDescription};
}

// Hosts pass the screen position of the click through unchanged.
void StatusNotifierItem::Activate(int x, int y) { emit activated(x, y); }

// A middle click has no action of its own.
void StatusNotifierItem::SecondaryActivate(int, int) {}

// Asked only by hosts that cannot show the menu themselves; every host in
// use reads it over com.canonical.dbusmenu.
void StatusNotifierItem::ContextMenu(int, int) {}

// Scrolling over the item changes nothing.
void StatusNotifierItem::Scroll(int, const QString &) {}

} // namespace stirwell
