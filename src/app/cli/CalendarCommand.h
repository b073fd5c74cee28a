#pragma once

#include <QStringList>
#include <QTextStream>

namespace stirwell {

// `stirwell calendar [--json] [--titles] --from YYYY-MM-DDTHH:MM
// --to YYYY-MM-DDTHH:MM [FILE.ics|FOLDER ...]`: the event occurrences
// Stirwell's calendar reader sees in the window, read by the same code the
// meeting detector uses, in the user's time zone (TZ honoured).
//
// Output, one occurrence a line, sorted by start then end:
//   text:   START END[ all-day][<TAB>TITLE]
//           START and END are ISO 8601 local times with their offset
//           (2024-03-25T09:30:00+01:00); all-day events run from the start
//           of their first local day to the start of the day after their
//           last; the title only with --titles (tabs and line breaks in it
//           become spaces).
//   --json: one JSON object a line (JSON Lines):
//           {"start":"...","end":"...","allDay":false[,"title":"..."]}
// Without FILE arguments, the calendars of the user's settings (nothing
// before onboarding is complete, as in the application). The window is
// given in local time; an occurrence is listed when it overlaps it.
//
// Exit status: 0; 2 for a usage error, or when a file or folder could not
// be read or is not iCalendar (said on standard error, the others are still
// listed).
class CalendarCommand {
public:
    // `arguments` are those after "calendar".
    [[nodiscard]] static int run(const QStringList &arguments, QTextStream &out, QTextStream &err);
};

} // namespace stirwell
