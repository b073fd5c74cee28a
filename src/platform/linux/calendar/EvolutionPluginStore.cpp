#include "platform/linux/calendar/EvolutionPluginStore.h"

#include "platform/linux/calendar/EvolutionCalendarPlugin.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>

namespace stirwell {

namespace {

const QString kSourceRegistry = QStringLiteral("org.gnome.evolution.dataserver.Sources5");

} // namespace

QStringList EvolutionPluginStore::pluginDirectories()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    return {bin.path(), QDir::cleanPath(bin.filePath(QStringLiteral(STIRWELL_PLUGIN_DIR_FROM_BIN)))};
}

EvolutionPluginStore::EvolutionPluginStore(QStringList pluginDirectories)
    : m_directories(std::move(pluginDirectories))
{
}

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
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kSourceRegistry);
}

bool EvolutionPluginStore::load()
{
    if (m_store)
        return true;
    if (!evolutionOnSessionBus())
        return false;
    for (const QString &directory : std::as_const(m_directories)) {
        const QString path = QDir(directory).filePath(QStringLiteral("lib%1.so").arg(QLatin1String(kEvolutionPluginName)));
        if (!QFileInfo::exists(path))
            continue;
        m_library.setFileName(path);
        if (!m_library.load()) {
            qWarning("stirwell: the calendar plugin %s did not load: %s", qPrintable(path),
                     qPrintable(m_library.errorString()));
            continue;
        }
        const auto create = reinterpret_cast<CreateEvolutionCalendarStore>(m_library.resolve(kEvolutionPluginEntry));
        if (create) {
            m_store.reset(create(1));
            return m_store != nullptr;
        }
    }
    return false;
}

bool EvolutionPluginStore::requestAccess() { return load() && m_store->requestAccess(); }

QList<CalendarEvent> EvolutionPluginStore::eventsBetween(double start, double end, const QTimeZone &localZone)
{
    return m_store ? m_store->eventsBetween(start, end, localZone) : QList<CalendarEvent>();
}

} // namespace stirwell
