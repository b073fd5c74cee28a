/*
 * Checks that recurring events read from iCalendar text expand to the right occurrence starts.
 * Each case builds a one-event calendar with a zoned DTSTART, a 30-minute DURATION and its rule
 * lines, then asks ICalendarFileStore::eventsIn for the occurrences inside a window. Expected
 * starts are written as wall-clock times in the case's zone and compared as UTC strings. Every
 * case runs once for each of three user zones, because the user's zone must not change the result.
 */
#include "support/QtPrinters.h"

#include "platform/linux/calendar/ICalendarFileStore.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace stirwell {
namespace {

// A zone as a file carries it, for the case that names its own VTIMEZONE.
constexpr const char *kTokyoVTimezone = "BEGIN:VTIMEZONE\n"
                                        "TZID:Office Tokyo\n"
                                        "BEGIN:STANDARD\n"
                                        "DTSTART:19700101T000000\n"
                                        "TZOFFSETFROM:+0900\n"
                                        "TZOFFSETTO:+0900\n"
                                        "TZNAME:JST\n"
                                        "END:STANDARD\n"
                                        "END:VTIMEZONE\n";

// One test case: a start and its rule lines, a query window, and the starts that must come back.
// tzid and zone differ only when the case supplies its own VTIMEZONE under a private name, as in
// the last case ("Office Tokyo" against Asia/Tokyo).
struct RecurrenceCase {
    // Used both for printing and for the generated test name, where every character other than a
    // letter or digit becomes an underscore.
    const char *name;
    const char *tzid;     // as written in DTSTART
    const char *zone;     // the IANA zone the expected wall-clock times are in
    const char *dtstart;  // local, as written
    // May hold several lines joined by "\n"; they are spliced into the event as written, after
    // SUMMARY.
    const char *lines;    // RRULE, EXDATE...
    // Converted to epoch seconds through wall() in `zone` before being passed as the window.
    const char *from;     // window, wall clock in `zone`
    const char *to;
    std::vector<const char *> expected; // occurrence starts, wall clock in `zone`
    // Null for most cases, in which case no VTIMEZONE block is written and the TZID is the only
    // hint to the zone.
    const char *vtimezone = nullptr;
};

// Examples of RFC 5545 (3.8.5.3 and 3.8.5.1) in New York, and finite series
// whose UNTIL falls on the last occurrence (inclusive) or just before it, for
// zones west and east of UTC.
const RecurrenceCase kCases[] = {
    {"daily, 10 occurrences", "America/New_York", "America/New_York", "19970902T090000", "RRULE:FREQ=DAILY;COUNT=10",
     "1997-09-01T00:00", "1998-12-31T00:00",
     {"1997-09-02T09:00", "1997-09-03T09:00", "1997-09-04T09:00", "1997-09-05T09:00", "1997-09-06T09:00",
      "1997-09-07T09:00", "1997-09-08T09:00", "1997-09-09T09:00", "1997-09-10T09:00", "1997-09-11T09:00"}},
    {"daily until 1997-12-24 UTC, the last days", "America/New_York", "America/New_York", "19970902T090000",
     "RRULE:FREQ=DAILY;UNTIL=19971224T000000Z", "1997-12-20T00:00", "1998-01-10T00:00",
     {"1997-12-20T09:00", "1997-12-21T09:00", "1997-12-22T09:00", "1997-12-23T09:00"}},
    {"weekly, 10 occurrences across the end of summer time", "America/New_York", "America/New_York",
     "19970902T090000", "RRULE:FREQ=WEEKLY;COUNT=10", "1997-09-01T00:00", "1998-12-31T00:00",
     {"1997-09-02T09:00", "1997-09-09T09:00", "1997-09-16T09:00", "1997-09-23T09:00", "1997-09-30T09:00",
      "1997-10-07T09:00", "1997-10-14T09:00", "1997-10-21T09:00", "1997-10-28T09:00", "1997-11-04T09:00"}},
    {"weekly on Tuesday and Thursday for five weeks", "America/New_York", "America/New_York", "19970902T090000",
     "RRULE:FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH", "1997-09-01T00:00", "1998-12-31T00:00",
     {"1997-09-02T09:00", "1997-09-04T09:00", "1997-09-09T09:00", "1997-09-11T09:00", "1997-09-16T09:00",
      "1997-09-18T09:00", "1997-09-23T09:00", "1997-09-25T09:00", "1997-09-30T09:00", "1997-10-02T09:00"}},
    {"monthly on the first Friday until 1997-12-24 UTC", "America/New_York", "America/New_York", "19970905T090000",
     "RRULE:FREQ=MONTHLY;UNTIL=19971224T000000Z;BYDAY=1FR", "1997-09-01T00:00", "1998-12-31T00:00",
     {"1997-09-05T09:00", "1997-10-03T09:00", "1997-11-07T09:00", "1997-12-05T09:00"}},
    {"monthly on the second-to-last Monday for 6 months", "America/New_York", "America/New_York",
     "19970922T090000", "RRULE:FREQ=MONTHLY;COUNT=6;BYDAY=-2MO", "1997-09-01T00:00", "1998-12-31T00:00",
     {"1997-09-22T09:00", "1997-10-20T09:00", "1997-11-17T09:00", "1997-12-22T09:00", "1998-01-19T09:00",
      "1998-02-16T09:00"}},
    {"the third Tuesday, Wednesday or Thursday of the month, 3 times", "America/New_York", "America/New_York",
     "19970904T090000", "RRULE:FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3", "1997-09-01T00:00",
     "1998-12-31T00:00", {"1997-09-04T09:00", "1997-10-07T09:00", "1997-11-06T09:00"}},
    {"the second-to-last weekday of the month", "America/New_York", "America/New_York", "19970929T090000",
     "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2", "1997-09-01T00:00", "1998-03-31T00:00",
     {"1997-09-29T09:00", "1997-10-30T09:00", "1997-11-27T09:00", "1997-12-30T09:00", "1998-01-29T09:00",
      "1998-02-26T09:00", "1998-03-30T09:00"}},
    {"EXDATE list in UTC against a zoned start", "America/New_York", "America/New_York", "19960401T200000",
     "RRULE:FREQ=DAILY;COUNT=5\nEXDATE:19960402T010000Z,19960403T010000Z,19960404T010000Z", "1996-03-31T00:00",
     "1996-04-30T00:00", {"1996-04-04T20:00", "1996-04-05T20:00"}},

    // West of UTC: 12:00Z is 08:00 in New York, before the fourth 09:00.
    {"New York, UNTIL an hour before the last wall-clock day", "America/New_York", "America/New_York",
     "20240325T090000", "RRULE:FREQ=DAILY;UNTIL=20240328T120000Z", "2024-03-20T00:00", "2024-04-10T00:00",
     {"2024-03-25T09:00", "2024-03-26T09:00", "2024-03-27T09:00"}},
    {"New York, UNTIL on the last occurrence is inclusive", "America/New_York", "America/New_York",
     "20240325T090000", "RRULE:FREQ=DAILY;UNTIL=20240328T130000Z", "2024-03-20T00:00", "2024-04-10T00:00",
     {"2024-03-25T09:00", "2024-03-26T09:00", "2024-03-27T09:00", "2024-03-28T09:00"}},
    {"New York, weekly into summer time", "America/New_York", "America/New_York", "20240304T090000",
     "RRULE:FREQ=WEEKLY;UNTIL=20240318T130000Z", "2024-03-01T00:00", "2024-04-10T00:00",
     {"2024-03-04T09:00", "2024-03-11T09:00", "2024-03-18T09:00"}},
    // East of UTC: the last occurrence is at UNTIL in UTC, hours "before" its
    // wall-clock reading.
    {"Berlin, UNTIL on the last occurrence is inclusive", "Europe/Berlin", "Europe/Berlin", "20240325T093000",
     "RRULE:FREQ=DAILY;UNTIL=20240329T083000Z", "2024-03-20T00:00", "2024-04-10T00:00",
     {"2024-03-25T09:30", "2024-03-26T09:30", "2024-03-27T09:30", "2024-03-28T09:30", "2024-03-29T09:30"}},
    {"Berlin, weekly into summer time, UNTIL in summer time", "Europe/Berlin", "Europe/Berlin", "20240318T093000",
     "RRULE:FREQ=WEEKLY;UNTIL=20240401T073000Z", "2024-03-01T00:00", "2024-04-30T00:00",
     {"2024-03-18T09:30", "2024-03-25T09:30", "2024-04-01T09:30"}},
    {"Berlin, a date UNTIL includes that whole day", "Europe/Berlin", "Europe/Berlin", "20240325T093000",
     "RRULE:FREQ=DAILY;UNTIL=20240327", "2024-03-20T00:00", "2024-04-10T00:00",
     {"2024-03-25T09:30", "2024-03-26T09:30", "2024-03-27T09:30"}},
    {"Berlin, EXDATE in UTC and in local form", "Europe/Berlin", "Europe/Berlin", "20240325T093000",
     "RRULE:FREQ=DAILY;COUNT=5\nEXDATE:20240326T083000Z\nEXDATE;TZID=Europe/Berlin:20240328T093000",
     "2024-03-20T00:00", "2024-04-10T00:00", {"2024-03-25T09:30", "2024-03-27T09:30", "2024-03-29T09:30"}},
    {"Tokyo, UNTIL on the last occurrence is inclusive", "Asia/Tokyo", "Asia/Tokyo", "20240401T090000",
     "RRULE:FREQ=WEEKLY;UNTIL=20240415T000000Z", "2024-03-20T00:00", "2024-05-10T00:00",
     {"2024-04-01T09:00", "2024-04-08T09:00", "2024-04-15T09:00"}},
    {"Tokyo, UNTIL a second before the last occurrence", "Asia/Tokyo", "Asia/Tokyo", "20240401T090000",
     "RRULE:FREQ=WEEKLY;UNTIL=20240414T235959Z", "2024-03-20T00:00", "2024-05-10T00:00",
     {"2024-04-01T09:00", "2024-04-08T09:00"}},
    {"Tokyo from the file's own VTIMEZONE, window after the start", "Office Tokyo", "Asia/Tokyo",
     "20240101T090000", "RRULE:FREQ=WEEKLY;UNTIL=20240415T000000Z", "2024-04-02T00:00", "2024-05-10T00:00",
     {"2024-04-08T09:00", "2024-04-15T09:00"}, kTokyoVTimezone},
};

// Lets gtest print a parameter by its name instead of its raw bytes, so failure messages say which
// case failed.
void PrintTo(const RecurrenceCase &c, std::ostream *os)
{
    *os << c.name;
}

// Empty fixture; it exists only so TEST_P can receive a RecurrenceCase.
class ICalendarRecurrenceTest : public ::testing::TestWithParam<RecurrenceCase> {};

// Truncates the seconds to a whole number and formats them as ISO text in UTC. For example, 09:00
// New York time on 1997-09-02 (UTC−4 in summer) gives "1997-09-02T13:00:00Z". Comparing strings
// keeps mismatches readable in the failure output.
QString utc(double moment)
{
    return QDateTime::fromSecsSinceEpoch(qint64(moment), QTimeZone::utc()).toString(Qt::ISODate);
}

// Reads text that carries no offset as a date and time, then setTimeZone keeps those same fields
// and reinterprets them in `zone` rather than converting them. "1997-09-02T09:00" therefore means
// 09:00 in New York, whatever the machine's zone is.
QDateTime wall(const char *text, const QTimeZone &zone)
{
    QDateTime local = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    local.setTimeZone(zone);
    return local;
}

TEST_P(ICalendarRecurrenceTest, OccurrencesAreTheRulesInTheStartsZone)
{
    const RecurrenceCase &c = GetParam();
    // Asserted valid because every expected start and window bound is computed in this zone, so
    // the host's time-zone database must know it.
    const QTimeZone zone(c.zone);
    ASSERT_TRUE(zone.isValid());
    // The VTIMEZONE block, when present, goes before the VEVENT. The 30-minute DURATION is what
    // the 1800-second check below relies on.
    const QByteArray text = QByteArray("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Stirwell tests//EN\n") +
                            (c.vtimezone ? c.vtimezone : "") +
                            "BEGIN:VEVENT\nUID:case@example.com\nDTSTAMP:20240101T000000Z\n"
                            "DTSTART;TZID=" + c.tzid + ":" + c.dtstart +
                            "\nDURATION:PT30M\nSUMMARY:Case\n" + c.lines + "\nEND:VEVENT\nEND:VCALENDAR\n";
    // Built once, outside the loop over user zones, because the expected instants are the same for
    // every user.
    QStringList expected;
    for (const char *start : c.expected)
        expected.append(utc(double(wall(start, zone).toSecsSinceEpoch())));
    // The user's own zone must not matter for zoned events.
    for (const QTimeZone &user : {QTimeZone::utc(), QTimeZone("Pacific/Auckland"), QTimeZone("America/Los_Angeles")}) {
        // Labels any failure inside this iteration with the user zone's id.
        SCOPED_TRACE(user.id().toStdString());
        // The window and the user zone are the only inputs that change per iteration. UTC,
        // Auckland (east of UTC) and Los Angeles (west of UTC) must all give identical starts for
        // a zoned event.
        const QList<CalendarEvent> events = ICalendarFileStore::eventsIn(
            text, double(wall(c.from, zone).toSecsSinceEpoch()), double(wall(c.to, zone).toSecsSinceEpoch()), user);
        QStringList starts;
        for (const CalendarEvent &event : events) {
            starts.append(utc(event.start));
            // Every occurrence keeps the 30-minute length, including those on the far side of a
            // summer-time change, as in the weekly New York case.
            EXPECT_EQ(event.end - event.start, 1800);
        }
        // List equality checks count and order together. An extra occurrence (one past UNTIL, or
        // one EXDATE should remove) or a missing one fails here.
        EXPECT_EQ(starts, expected);
    }
}

// Generates one test per entry of kCases under the prefix Rfc5545.
INSTANTIATE_TEST_SUITE_P(Rfc5545, ICalendarRecurrenceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RecurrenceCase> &param) {
                             // Test names may only hold letters, digits and underscores, so
                             // "daily, 10 occurrences" becomes "daily__10_occurrences".
                             std::string name;
                             for (const char *p = param.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
} // namespace stirwell
