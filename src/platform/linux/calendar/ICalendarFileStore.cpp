/*
 * Reads a single .ics file, or a folder tree of them, through libical and turns every VEVENT into
 * the CalendarEvent occurrences overlapping a window of epoch seconds. eventsBetween lists the
 * files and reuses parsed trees, cached by path, while a file's modification time and size are
 * unchanged. expand walks to each VEVENT, turns its times into moments through a resolved Zone,
 * expands RRULE and RDATE, removes EXDATEs and occurrences replaced by RECURRENCE-ID overrides,
 * and adds the overrides themselves.
 */
#include "platform/linux/calendar/ICalendarFileStore.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMultiHash>
#include <QSet>

#include <libical/ical.h>

#include <cmath>
#include <limits>

namespace stirwell {

namespace {

// Larger files are not read; they are cached with no tree and give no events until they change.
constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;
constexpr int kMaxFilesInFolder = 20000;
// A rule is followed at most this far; a hostile rule (every second since
// 1970) gives up instead of hanging.
constexpr int kMaxOccurrenceSteps = 50000;

struct ComponentDeleter {
    void operator()(icalcomponent *component) const { icalcomponent_free(component); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

// How the wall-clock fields of a time become a moment.
struct Zone {
    // Utc: the value is already UTC; Libical: convert through ical; Qt: convert through qt; Local:
    // a floating time read in the user's zone passed to each call.
    enum class Kind { Utc, Libical, Qt, Local } kind = Kind::Local;
    icaltimezone *ical = nullptr; // owned by the component tree or libical
    QTimeZone qt;
};

// Tries in order: a UTC value; no TZID, which is floating and so Local; a VTIMEZONE of that name
// in the enclosing calendar; a system zone of that name; a Windows zone name mapped to its default
// IANA id; libical's builtins by TZID, then by location. A TZID nothing recognises falls back to
// the user's zone.
Zone resolveZone(icalproperty *property, icaltimetype value, icalcomponent *calendar)
{
    if (icaltime_is_utc(value))
        return {Zone::Kind::Utc, nullptr, {}};
    icalparameter *tzidParameter = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
    const char *tzid = tzidParameter ? icalparameter_get_tzid(tzidParameter) : nullptr;
    if (!tzid || !*tzid)
        return {Zone::Kind::Local, nullptr, {}};
    if (calendar) {
        if (icaltimezone *own = icalcomponent_get_timezone(calendar, tzid))
            return {Zone::Kind::Libical, own, {}};
    }
    const QByteArray name(tzid);
    QTimeZone system(name);
    if (system.isValid())
        return {Zone::Kind::Qt, nullptr, system};
    const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(name);
    if (!iana.isEmpty() && QTimeZone(iana).isValid())
        return {Zone::Kind::Qt, nullptr, QTimeZone(iana)};
    if (icaltimezone *builtin = icaltimezone_get_builtin_timezone_from_tzid(tzid))
        return {Zone::Kind::Libical, builtin, {}};
    if (icaltimezone *builtin = icaltimezone_get_builtin_timezone(tzid))
        return {Zone::Kind::Libical, builtin, {}};
    return {Zone::Kind::Local, nullptr, {}};
}

QDate dateOf(icaltimetype t)
{
    return QDate(t.year, t.month, t.day);
}

std::optional<double> toMoment(icaltimetype t, const Zone &zone, const QTimeZone &local)
{
    // Null or invalid fields, or a date QDate rejects, give no moment, and callers drop the value.
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return std::nullopt;
    const QDate date = dateOf(t);
    if (!date.isValid())
        return std::nullopt;
    // A date-only value is the start of that day in the user's zone, whatever zone is attached.
    if (t.is_date)
        return double(date.startOfDay(local).toSecsSinceEpoch());
    // A seconds field of 60 is clamped to 59 so QTime accepts it.
    const QTime time(t.hour, t.minute, std::min(t.second, 59));
    switch (zone.kind) {
    case Zone::Kind::Utc:
        return double(QDateTime(date, time, QTimeZone::utc()).toSecsSinceEpoch());
    case Zone::Kind::Libical: {
        icaltimetype wall = t;
        // Clearing the zone pointer makes libical read the fields as wall-clock time in zone.ical
        // rather than in the value's own zone.
        wall.zone = nullptr;
        return double(icaltime_as_timet_with_zone(wall, zone.ical));
    }
    case Zone::Kind::Qt:
        return double(QDateTime(date, time, zone.qt).toSecsSinceEpoch());
    case Zone::Kind::Local:
        break;
    }
    return double(QDateTime(date, time, local).toSecsSinceEpoch());
}

// The wall-clock reading of a moment in a zone, as libical wants it for
// skipping a rule ahead.
icaltimetype wallClockAt(double moment, const Zone &zone, const QTimeZone &local)
{
    QDateTime at;
    switch (zone.kind) {
    case Zone::Kind::Utc:
        at = QDateTime::fromSecsSinceEpoch(qint64(moment), QTimeZone::utc());
        break;
    case Zone::Kind::Libical:
        return icaltime_from_timet_with_zone(time_t(moment), 0, zone.ical);
    case Zone::Kind::Qt:
        at = QDateTime::fromSecsSinceEpoch(qint64(moment), zone.qt);
        break;
    case Zone::Kind::Local:
        at = QDateTime::fromSecsSinceEpoch(qint64(moment), local);
        break;
    }
    // Built on the null time, so the result is timed and zoneless; callers set is_date and zone
    // themselves.
    icaltimetype t = icaltime_null_time();
    t.year = at.date().year();
    t.month = at.date().month();
    t.day = at.date().day();
    t.hour = at.time().hour();
    t.minute = at.time().minute();
    t.second = at.time().second();
    return t;
}

// The libical zone a rule is expanded in: the start's own zone, so that
// occurrences keep their wall-clock time across DST changes and UNTIL (a UTC
// moment for a zoned start) is compared as a moment. Floating starts are
// expanded in the user's zone. Null where libical knows no such zone: the
// rule then runs on wall-clock readings alone.
icaltimezone *expansionZone(const Zone &zone, const QTimeZone &local)
{
    switch (zone.kind) {
    case Zone::Kind::Utc:
        return icaltimezone_get_utc_timezone();
    case Zone::Kind::Libical:
        return zone.ical;
    case Zone::Kind::Qt:
        // Looks up libical's builtin zone by the same IANA id, which may find nothing.
        return icaltimezone_get_builtin_timezone(zone.qt.id().constData());
    case Zone::Kind::Local:
        break;
    }
    // The user's zone counts as UTC when it equals Qt's UTC zone or carries that id; otherwise
    // libical's builtin of the same id, or null.
    if (local == QTimeZone::utc() || local.id() == "UTC")
        return icaltimezone_get_utc_timezone();
    return icaltimezone_get_builtin_timezone(local.id().constData());
}

// UNTIL as libical must compare it with the occurrences of `first`. RFC 5545
// wants a UTC UNTIL for a zoned start, a floating one for a floating start and
// a date for a date start; files break this, and are read as meant: a date
// UNTIL for a timed start includes that whole day in the start's zone, a
// floating UNTIL for a zoned start is a wall-clock reading in that zone, and
// a timed UNTIL for a date start is the date it falls on for the user.
icaltimetype untilFor(icaltimetype until, icaltimetype first, const QTimeZone &local)
{
    if (icaltime_is_null_time(until))
        return until;
    if (first.is_date) {
        if (until.is_date)
            return until;
        // A UTC UNTIL at 02:00, seen by a user five hours behind UTC, falls on the previous local
        // day, which becomes the last allowed date.
        if (icaltime_is_utc(until)) {
            const QDate day = QDateTime::fromSecsSinceEpoch(icaltime_as_timet(until), local).date();
            until = icaltime_null_date();
            until.year = day.year();
            until.month = day.month();
            until.day = day.day();
            return until;
        }
        until.is_date = 1;
        until.hour = until.minute = until.second = 0;
        until.zone = nullptr;
        return until;
    }
    // A date UNTIL for a timed start becomes 23:59:59 of that date in the start's zone, so
    // occurrences during that day still run.
    if (until.is_date) {
        until.is_date = 0;
        until.hour = 23;
        until.minute = 59;
        until.second = 59;
        until.zone = first.zone;
        return until;
    }
    // A floating UNTIL takes the start's zone; a UTC one is left as a moment.
    if (!icaltime_is_utc(until))
        until.zone = first.zone;
    return until;
}

// A property's raw value, its resolved zone, and its moment, empty when the value cannot be
// converted.
struct TimeValue {
    icaltimetype value = icaltime_null_time();
    Zone zone;
    std::optional<double> moment;
};

TimeValue readTime(icalproperty *property, icaltimetype value, icalcomponent *calendar, const QTimeZone &local)
{
    TimeValue result;
    result.value = value;
    result.zone = resolveZone(property, value, calendar);
    result.moment = toMoment(value, result.zone, local);
    return result;
}

std::optional<QString> text(const char *value)
{
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(value);
}

// What an occurrence of a VEVENT carries besides its times.
CalendarEvent describe(icalcomponent *event)
{
    CalendarEvent described;
    described.title = text(icalcomponent_get_summary(event));
    const char *uid = icalcomponent_get_uid(event);
    // An empty UID leaves the identifier unset.
    if (uid && *uid)
        described.eventIdentifier = QString::fromUtf8(uid);
    for (icalproperty *attendee = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); attendee;
         attendee = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
        // attendees stays unset for an event with no ATTENDEE property, and becomes a list,
        // possibly empty, once one exists.
        if (!described.attendees)
            described.attendees = QStringList();
        if (const char *address = icalproperty_get_attendee(attendee))
            described.attendees->append(QString::fromUtf8(address));
    }
    return described;
}

// The start and end of one VEVENT as written (its first occurrence).
struct Span {
    TimeValue start;
    bool allDay = false;
    double seconds = 0; // timed events: exact length
    qint64 days = 1;    // all-day events: number of days
};

std::optional<Span> spanOf(icalcomponent *event, icalcomponent *calendar, const QTimeZone &local)
{
    icalproperty *dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    // No DTSTART, or a start that gives no moment, drops the event.
    if (!dtstart)
        return std::nullopt;
    Span span;
    span.start = readTime(dtstart, icalproperty_get_dtstart(dtstart), calendar, local);
    if (!span.start.moment)
        return std::nullopt;
    span.allDay = span.start.value.is_date;
    if (icalproperty *dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const TimeValue end = readTime(dtend, icalproperty_get_dtend(dtend), calendar, local);
        // Two dates give whole days, at least one: a start date with an end three days later gives
        // 3. A timed or mixed end gives exact seconds, clamped at zero when the end comes first.
        if (span.allDay && end.value.is_date)
            span.days = std::max<qint64>(1, dateOf(span.start.value).daysTo(dateOf(end.value)));
        else if (end.moment)
            span.seconds = std::max(0.0, *end.moment - *span.start.moment);
    } else if (icalproperty *duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        // DURATION applies only without DTEND; for an all-day event it is floored to whole days,
        // at least one, so 36 hours gives 1. With neither, a timed event lasts zero seconds and an
        // all-day event one day.
        const int seconds = icaldurationtype_as_int(icalproperty_get_duration(duration));
        if (span.allDay)
            span.days = std::max(1, seconds / 86400);
        else
            span.seconds = std::max(0, seconds);
    }
    return span;
}

bool isCancelled(icalcomponent *event)
{
    return icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
}

std::optional<double> recurrenceIdOf(icalcomponent *event, icalcomponent *calendar, const QTimeZone &local)
{
    icalproperty *property = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
    if (!property)
        return std::nullopt;
    return readTime(property, icalproperty_get_recurrenceid(property), calendar, local).moment;
}

// Occurrence start moments of a master event that may overlap [from, to].
QList<double> occurrenceStarts(icalcomponent *event, icalcomponent *calendar, const Span &span, double from, double to,
                               const QTimeZone &local)
{
    QList<double> starts;
    // reach is how far an occurrence may extend past its start: the all-day length plus two hours,
    // or the exact timed length. With from 1000, to 2000 and reach 600, a start at 500 is wanted
    // (it reaches 1100) and one at 300 is not.
    const double reach = span.allDay ? double(span.days) * 86400 + 7200 : span.seconds;
    const auto wanted = [&](double start) { return start <= to && start + reach >= from; };

    icalproperty *rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    icalproperty *rdate = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY);
    if (!rrule && !rdate) {
        if (wanted(*span.start.moment))
            starts.append(*span.start.moment);
        return starts;
    }
    // Starts are de-duplicated by whole second, so an RDATE repeating a rule's occurrence, or two
    // rules sharing a start, appears once.
    QSet<qint64> seen;
    const auto add = [&](double start) {
        if (wanted(start) && !seen.contains(qint64(start))) {
            seen.insert(qint64(start));
            starts.append(start);
        }
    };
    for (; rrule; rrule = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        icalrecurrencetype rule = icalproperty_get_rrule(rrule);
        if (rule.freq == ICAL_NO_RECURRENCE)
            continue;
        icaltimetype first = span.start.value;
        first.zone = first.is_date ? nullptr : expansionZone(span.start.zone, local);
        rule.until = untilFor(rule.until, first, local);
        icalrecur_iterator *iterator = icalrecur_iterator_new(rule, first);
        if (!iterator)
            continue;
        // Skip ahead to a day before the window where the rule allows it.
        const double skipTo = from - reach - 86400;
        // Jumps ahead only without COUNT, which is counted from the first occurrence, and only to
        // a point after DTSTART; if libical refuses the new start, a fresh iterator steps from
        // DTSTART instead.
        if (rule.count == 0 && skipTo > *span.start.moment) {
            icaltimetype skip = wallClockAt(skipTo, span.start.zone, local);
            skip.is_date = first.is_date;
            skip.zone = first.zone;
            if (!icalrecur_iterator_set_start(iterator, skip)) {
                icalrecur_iterator_free(iterator);
                iterator = icalrecur_iterator_new(rule, first);
                if (!iterator)
                    continue;
            }
        }
        // Steps before the window are compared as wall-clock readings, which
        // is cheap; only those near it are turned into moments.
        icaltimetype nearWindow = wallClockAt(from - reach - 86400, span.start.zone, local);
        nearWindow.is_date = 0;
        // The cap counts skipped steps too, so a dense rule starting far before the window may
        // stop before reaching it.
        for (int step = 0; step < kMaxOccurrenceSteps; ++step) {
            const icaltimetype next = icalrecur_iterator_next(iterator);
            if (icaltime_is_null_time(next))
                break;
            icaltimetype nextWall = next;
            nextWall.is_date = 0;
            nextWall.zone = nullptr;
            if (icaltime_compare(nextWall, nearWindow) < 0)
                continue;
            const std::optional<double> start = toMoment(next, span.start.zone, local);
            // Occurrences arrive in ascending order, so the first past to, or one that cannot be
            // converted, ends this rule.
            if (!start)
                break;
            if (*start > to)
                break;
            add(*start);
        }
        icalrecur_iterator_free(iterator);
    }
    for (; rdate; rdate = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
        const icaldatetimeperiodtype value = icalproperty_get_rdate(rdate);
        // An RDATE given as a period contributes its start.
        const icaltimetype when = icaltime_is_null_time(value.time) ? value.period.start : value.time;
        if (const auto start = readTime(rdate, when, calendar, local).moment)
            add(*start);
    }
    // Excluded dates, compared as moments (a date-only exclusion removes
    // every occurrence on that local day).
    QSet<qint64> excludedMoments;
    QSet<QDate> excludedDays;
    for (icalproperty *exdate = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); exdate;
         exdate = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        const TimeValue excluded = readTime(exdate, icalproperty_get_exdate(exdate), calendar, local);
        // A date-only EXDATE on a timed event removes every occurrence starting on that day in the
        // user's zone; any other removes only an occurrence at exactly that second, which for an
        // all-day event is the local start of day its occurrences also use.
        if (excluded.value.is_date && !span.allDay)
            excludedDays.insert(dateOf(excluded.value));
        else if (excluded.moment)
            excludedMoments.insert(qint64(*excluded.moment));
    }
    QList<double> kept;
    for (const double start : std::as_const(starts)) {
        const QDate localDay = QDateTime::fromSecsSinceEpoch(qint64(start), local).date();
        if (!excludedMoments.contains(qint64(start)) && !excludedDays.contains(localDay))
            kept.append(start);
    }
    return kept;
}

CalendarEvent occurrence(icalcomponent *event, const Span &span, double start, const QTimeZone &local)
{
    CalendarEvent result = describe(event);
    result.isAllDay = span.allDay;
    result.start = start;
    // An all-day occurrence ends at the start of the local day days later, so clock changes keep
    // it whole days; a timed one ends exactly seconds after its start.
    if (span.allDay) {
        const QDate day = QDateTime::fromSecsSinceEpoch(qint64(start), local).date();
        result.end = double(day.addDays(span.days).startOfDay(local).toSecsSinceEpoch());
    } else {
        result.end = start + span.seconds;
    }
    return result;
}

// Depth-first walk pairing each VEVENT with its nearest enclosing VCALENDAR, where its TZIDs are
// looked up; a VEVENT at the root gets no calendar, and components inside a VEVENT are not
// visited.
void collectEvents(icalcomponent *component, icalcomponent *calendar, QList<std::pair<icalcomponent *, icalcomponent *>> &out)
{
    const icalcomponent_kind kind = icalcomponent_isa(component);
    if (kind == ICAL_VEVENT_COMPONENT) {
        out.append(std::make_pair(component, calendar));
        return;
    }
    if (kind == ICAL_VCALENDAR_COMPONENT)
        calendar = component;
    for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        collectEvents(child, calendar, out);
}

} // namespace

// The cache keeps this behind a shared_ptr, so copies of a cache entry share one tree, freed with
// the last of them.
struct ICalendarFileStore::Parsed {
    ComponentPtr root;
};

namespace {

QList<CalendarEvent> expand(icalcomponent *root, double from, double to, const QTimeZone &local)
{
    QList<std::pair<icalcomponent *, icalcomponent *>> events;
    collectEvents(root, nullptr, events);

    // Moved or cancelled occurrences by UID, as the moments they replace.
    QHash<QString, QSet<qint64>> replaced;
    // Every RECURRENCE-ID, cancelled ones included, marks the moment it replaces under its UID, so
    // a cancelled override removes that occurrence from its master while being skipped itself
    // below.
    for (const auto &[event, calendar] : std::as_const(events)) {
        if (const auto id = recurrenceIdOf(event, calendar, local))
            replaced[QString::fromUtf8(icalcomponent_get_uid(event))].insert(qint64(*id));
    }

    QList<CalendarEvent> result;
    for (const auto &[event, calendar] : std::as_const(events)) {
        // A cancelled master drops all of its occurrences.
        if (isCancelled(event))
            continue;
        const std::optional<Span> span = spanOf(event, calendar, local);
        if (!span)
            continue;
        const bool isOverride = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        // An override stands alone with its own DTSTART and length, kept when it overlaps the
        // window, touching either edge included.
        if (isOverride) {
            const CalendarEvent moved = occurrence(event, *span, *span->start.moment, local);
            if (moved.start <= to && moved.end >= from)
                result.append(moved);
            continue;
        }
        const QSet<qint64> skip = replaced.value(QString::fromUtf8(icalcomponent_get_uid(event)));
        for (const double start : occurrenceStarts(event, calendar, *span, from, to, local)) {
            if (skip.contains(qint64(start)))
                continue;
            const CalendarEvent one = occurrence(event, *span, start, local);
            if (one.start <= to && one.end >= from)
                result.append(one);
        }
    }
    return result;
}

ComponentPtr parse(const QByteArray &text)
{
    // Never abort the process on malformed input.
    icalerror_set_errors_are_fatal(0);
    // icalparser_parse_string takes a C string; a null result means nothing parsed, which callers
    // treat as no events.
    QByteArray terminated = text;
    return ComponentPtr(icalparser_parse_string(terminated.constData()));
}

} // namespace

ICalendarFileStore::ICalendarFileStore(QString path)
    : m_path(std::move(path))
{
}

ICalendarFileStore::~ICalendarFileStore() = default;

// Granted whenever the path exists and is readable, file or folder alike; nothing is parsed here.
bool ICalendarFileStore::requestAccess()
{
    const QFileInfo info(m_path);
    return info.exists() && info.isReadable();
}

QStringList ICalendarFileStore::files() const
{
    const QFileInfo info(m_path);
    if (info.isFile())
        return {m_path};
    QStringList found;
    QDirIterator it(m_path, {QStringLiteral("*.ics"), QStringLiteral("*.ICS")}, QDir::Files | QDir::Readable,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    // Takes at most kMaxFilesInFolder paths in the iterator's order, then sorts them so results
    // come in a stable order.
    while (it.hasNext() && found.size() < kMaxFilesInFolder)
        found.append(it.next());
    found.sort();
    return found;
}

QList<CalendarEvent> ICalendarFileStore::eventsBetween(double start, double end, const QTimeZone &localZone)
{
    // Rebuilt from this call's file list, so entries for files that vanished are dropped when
    // m_files is replaced.
    QHash<QString, CachedFile> seen;
    QList<CalendarEvent> result;
    for (const QString &path : files()) {
        const QFileInfo info(path);
        CachedFile cached = m_files.value(path);
        const qint64 modified = info.lastModified().toMSecsSinceEpoch();
        // Parsed again when never cached or when the modification time or size changed; a default
        // entry from value() has no tree pointer and always counts as new.
        if (!cached.parsed || cached.modifiedMs != modified || cached.size != info.size()) {
            cached = {modified, info.size(), std::make_shared<Parsed>()};
            QFile file(path);
            // An oversized or unopenable file keeps an entry with no tree, so it is retried only
            // after it changes.
            if (info.size() <= kMaxFileSize && file.open(QIODevice::ReadOnly))
                cached.parsed->root = parse(file.readAll());
        }
        seen.insert(path, cached);
        if (cached.parsed->root)
            result += expand(cached.parsed->root.get(), start, end, localZone);
    }
    m_files = std::move(seen);
    return result;
}

// Parses and expands text directly, bypassing the file cache; unparsable text gives an empty list.
QList<CalendarEvent> ICalendarFileStore::eventsIn(const QByteArray &text, double start, double end,
                                                  const QTimeZone &localZone)
{
    const ComponentPtr root = parse(text);
    return root ? expand(root.get(), start, end, localZone) : QList<CalendarEvent>{};
}

std::optional<QList<CalendarEvent>> ICalendarFileStore::readEvents(const QByteArray &text, double start, double end,
                                                                   const QTimeZone &localZone)
{
    // Unlike eventsIn, an empty optional tells text that is not a calendar apart from a calendar
    // with nothing in the window; a lone VEVENT, or libical's XROOT around several top-level
    // components, is accepted too.
    const ComponentPtr root = parse(text);
    if (!root)
        return std::nullopt;
    const icalcomponent_kind kind = icalcomponent_isa(root.get());
    if (kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_VEVENT_COMPONENT && kind != ICAL_XROOT_COMPONENT)
        return std::nullopt;
    return expand(root.get(), start, end, localZone);
}

} // namespace stirwell
