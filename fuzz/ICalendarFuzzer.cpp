// iCalendar text, as one .ics file of a calendar folder: the events of one
// week, with recurrences expanded.
#include "FuzzCheck.h"

#include "platform/linux/calendar/ICalendarFileStore.h"

#include <QTimeZone>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace stirwell;
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    static const QTimeZone zone("Europe/Berlin");
    constexpr double kFrom = 1774828800; // 2026-03-30T00:00:00Z, the week after a DST change
    constexpr double kTo = kFrom + 7 * 86400;
    for (const CalendarEvent &event : ICalendarFileStore::eventsIn(text, kFrom, kTo, zone))
        fuzz::check(std::isfinite(event.start) && std::isfinite(event.end), "event times are real moments");
    return 0;
}
