// The entry point of the Evolution Data Server plugin: libecal and what it
// pulls in (GLib's object system, libsoup, NSS, SQLite, Kerberos...) are
// loaded only where the desktop has a calendar store to read.
#include "platform/linux/calendar/EvolutionCalendarPlugin.h"

#include "platform/linux/calendar/EvolutionCalendarStore.h"

extern "C" Q_DECL_EXPORT stirwell::CalendarStore *stirwell_create_evolution_calendar_store(unsigned connectTimeoutSeconds)
{
    return new stirwell::EvolutionCalendarStore(connectTimeoutSeconds);
}
