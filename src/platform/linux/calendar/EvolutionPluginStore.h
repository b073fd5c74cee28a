#pragma once

#include "services/meetings/calendar/CalendarStore.h"

#include <QLibrary>

#include <memory>

namespace stirwell {

// The desktop's calendar store through the Evolution Data Server plugin,
// loaded at the first request for access, and only when the session bus
// offers EDS's source registry: where there is no EDS (most desktops but
// GNOME) its libraries are never mapped. Access is refused while the plugin
// is missing or EDS is not there; the caller asks again later.
class EvolutionPluginStore final : public CalendarStore {
public:
    EvolutionPluginStore();
    ~EvolutionPluginStore() override;

    [[nodiscard]] bool requestAccess() override;
    [[nodiscard]] QList<CalendarEvent> eventsBetween(double start, double end, const QTimeZone &localZone) override;

    // Whether the session bus has EDS's source registry, running or ready
    // to be started.
    [[nodiscard]] static bool evolutionOnSessionBus();

private:
    [[nodiscard]] bool load();

    QLibrary m_library;
    std::unique_ptr<CalendarStore> m_store;
};

} // namespace stirwell
