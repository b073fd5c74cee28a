/*
 * Exposes the Evolution Data Server plugin as a CalendarStore: load() checks the session bus for
 * EDS, loads the plugin library and creates the real store through its exported factory, and the
 * overrides forward to that store once it exists.
 */
#include "platform/linux/calendar/EvolutionPluginStore.h"

#include "platform/linux/PluginDirectories.h"
#include "platform/linux/calendar/EvolutionCalendarPlugin.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace stirwell {

namespace {

const QString kSourceRegistry = QStringLiteral("org.gnome.evolution.dataserver.Sources5");

} // namespace

EvolutionPluginStore::EvolutionPluginStore() = default;

EvolutionPluginStore::~EvolutionPluginStore()
{
    // The store's code lives in the library: it goes first. The library
    // stays mapped (GLib types cannot be unregistered).
    m_store.reset();
}

bool EvolutionPluginStore::evolutionOnSessionBus()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(kSourceRegistry);
    if (owned.isValid() && owned.value())
        return true;
    // A registry that is not running still counts when D-Bus can start it on demand; invalid
    // replies count as absent.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kSourceRegistry);
}

bool EvolutionPluginStore::load()
{
    // Failures are not remembered, so each later requestAccess repeats the bus check and the load
    // attempt.
    if (m_store)
        return true;
    if (!evolutionOnSessionBus())
        return false;
    if (!loadStirwellPlugin(m_library, QLatin1String(kEvolutionPluginName)))
        return false;
    const auto create = reinterpret_cast<CreateEvolutionCalendarStore>(m_library.resolve(kEvolutionPluginEntry));
    // The argument is the store's connect timeout in seconds. When the entry point does not
    // resolve the store stays null; the library stays loaded and the next attempt resolves it
    // again.
    if (create)
        m_store.reset(create(1));
    return m_store != nullptr;
}

// load() succeeding guarantees m_store is set before it is dereferenced.
bool EvolutionPluginStore::requestAccess() { return load() && m_store->requestAccess(); }

QList<CalendarEvent> EvolutionPluginStore::eventsBetween(double start, double end, const QTimeZone &localZone)
{
    // No events until a requestAccess call has created the store.
    return m_store ? m_store->eventsBetween(start, end, localZone) : QList<CalendarEvent>();
}

} // namespace stirwell
