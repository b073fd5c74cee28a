/*
 * Builds the Linux calendar stores: the desktop's calendars through EvolutionPluginStore, and a
 * given iCalendar file or folder through ICalendarFileStore, each owned by the caller.
 */
#include "platform/linux/calendar/LinuxCalendarStoreFactory.h"

#include "platform/linux/calendar/EvolutionPluginStore.h"
#include "platform/linux/calendar/ICalendarFileStore.h"

namespace stirwell {

std::unique_ptr<CalendarStore> LinuxCalendarStoreFactory::createSystemStore()
{
    return std::make_unique<EvolutionPluginStore>();
}

std::unique_ptr<CalendarStore> LinuxCalendarStoreFactory::createFileStore(const QString &path)
{
    return std::make_unique<ICalendarFileStore>(path);
}

} // namespace stirwell
