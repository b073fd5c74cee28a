/*
 * Implements the `calendar` subcommand: it parses a window given in local time, reads event
 * occurrences from the named iCalendar files and folders or, with none named, from the calendars
 * chosen in the user's settings, and prints the occurrences that overlap the window, sorted, as
 * text or JSON Lines. readFiles and readSettings both return a Reading whose failed flag becomes
 * exit status 2, while every event that could be read is still printed. For settings, the
 * preferences file is parsed straight into an in-memory PreferencesStore, and a CalendarService is
 * built on that store with the system runtime and the Linux store factory.
 */
#include "app/cli/CalendarCommand.h"

#include "platform/linux/calendar/ICalendarFileStore.h"
#include "platform/linux/calendar/LinuxCalendarStoreFactory.h"
#include "runtime/SystemRuntime.h"
#include "services/meetings/calendar/CalendarService.h"
#include "services/storage/FilePreferencesStore.h"
#include "services/storage/PreferencesStore.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>

namespace stirwell {

namespace {

// Size cap for one plain file; a larger file is reported and skipped before anything is read into
// memory.
constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;

// Accepts minute or second precision. Text that matches neither format, including an option that
// was never given, yields nullopt.
std::optional<QDateTime> parseLocal(const QString &text, const QTimeZone &zone)
{
    QDateTime local = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm"));
    if (!local.isValid())
        local = QDateTime::fromString(text, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (!local.isValid())
        return std::nullopt;
    // Keeps the wall-clock fields and places them in `zone`, so "2024-03-25T09:30" means 09:30
    // local time, whatever the offset is on that date.
    local.setTimeZone(zone);
    return local;
}

// ISO 8601 with the offset always written out (+00:00 rather than Z).
QString isoWithOffset(double moment, const QTimeZone &zone)
{
    // The cast truncates fractional seconds.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(moment), zone);
    const int offset = local.offsetFromUtc();
    // Works on the absolute value and writes the sign separately. -18000 gives 300 minutes, so
    // "-05:00"; 19800 gives 330, so "+05:30"; 0 gives "+00:00", because only a negative offset
    // takes '-'.
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The user's chosen calendars, read without touching the file (the
// application's store would move a broken one aside).
bool loadSettings(PreferencesStore &into, QTextStream &err)
{
    // A missing settings file is not an error: the store keeps its defaults.
    QFile file(FilePreferencesStore::defaultFilePath());
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        err << "stirwell calendar: cannot read the settings " << file.fileName() << ": " << file.errorString()
            << Qt::endl;
        return false;
    }
    // JSON that does not parse gives an empty object, so nothing is copied and the defaults stand.
    // Only a failure to open the file is reported.
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    // A key is copied only when its value has the expected JSON type; a value of any other type is
    // ignored.
    for (const QString &key : {CalendarService::kOnboardingCompletedKey, CalendarService::kReadSystemCalendarsKey}) {
        if (object.value(key).isBool())
            into.setBool(key, object.value(key).toBool());
    }
    if (object.value(CalendarService::kCalendarFilePathsKey).isString())
        into.setString(CalendarService::kCalendarFilePathsKey, object.value(CalendarService::kCalendarFilePathsKey).toString());
    return true;
}

// The events gathered so far, plus whether any source failed; a failure does not discard events
// that were already read.
struct Reading {
    QList<CalendarEvent> events;
    bool failed = false;
};

// Each path is handled on its own. A failing path is reported on `err`, sets `failed` and the loop
// moves on. Folders are read through ICalendarFileStore; plain files are size-checked, read whole
// and parsed.
Reading readFiles(const QStringList &paths, double from, double to, const QTimeZone &zone, QTextStream &err)
{
    Reading reading;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        const auto fail = [&](const QString &why) {
            err << "stirwell calendar: " << path << ": " << why << Qt::endl;
            reading.failed = true;
        };
        if (!info.exists()) {
            fail(QStringLiteral("no such file or folder"));
            continue;
        }
        if (info.isDir()) {
            // A folder must grant access before its events are read.
            ICalendarFileStore store(path);
            if (!store.requestAccess()) {
                fail(QStringLiteral("cannot be read"));
                continue;
            }
            reading.events += store.eventsBetween(from, to, zone);
            continue;
        }
        QFile file(path);
        // Checked on the QFileInfo before opening, so an oversized file is never read.
        if (info.size() > kMaxFileSize) {
            fail(QStringLiteral("larger than 32 MiB, not read"));
            continue;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("cannot be read: %1").arg(file.errorString()));
            continue;
        }
        // nullopt means the bytes are not iCalendar, which differs from an empty list: a valid
        // file with nothing in the window.
        const std::optional<QList<CalendarEvent>> events = ICalendarFileStore::readEvents(file.readAll(), from, to, zone);
        if (!events) {
            fail(QStringLiteral("not an iCalendar file"));
            continue;
        }
        reading.events += *events;
    }
    return reading;
}

// Without file arguments, reads the same calendars the application would, as set in the user's
// settings.
Reading readSettings(double from, double to, QTextStream &err)
{
    Reading reading;
    PreferencesStore preferences;
    if (!loadSettings(preferences, err)) {
        reading.failed = true;
        return reading;
    }
    const CalendarSettings settings = CalendarService::settingsFrom(preferences);
    // Before onboarding, nothing is read, and this is not a failure: an empty reading gives exit
    // status 0.
    if (!settings.onboardingCompleted) {
        err << "stirwell calendar: no calendar is read before onboarding is complete" << Qt::endl;
        return reading;
    }
    SystemRuntime runtime;
    LinuxCalendarStoreFactory factory;
    CalendarService service(runtime, preferences, factory);
    // Both queries are started before either is waited on; the waits block until both are done.
    QFuture<QList<CalendarEvent>> events = service.eventsBetween(from, to);
    QFuture<QList<CalendarSourceStatus>> calendars = service.calendars();
    events.waitForFinished();
    calendars.waitForFinished();
    // Every calendar that was not granted is reported, but only a source other than "system" sets
    // `failed`.
    for (const CalendarSourceStatus &calendar : calendars.result()) {
        if (calendar.granted)
            continue;
        if (calendar.name == QStringLiteral("system")) {
            // Not an error: most desktops outside GNOME have no EDS.
            err << "stirwell calendar: the desktop's calendar store (Evolution Data Server) is not available"
                << Qt::endl;
        } else {
            err << "stirwell calendar: " << calendar.name << ": cannot be read" << Qt::endl;
            reading.failed = true;
        }
    }
    // Events are kept even when some calendar failed.
    reading.events = events.result();
    return reading;
}

// Keeps each text-mode occurrence on one line, with the tab as its only field separator.
QString oneLine(QString text)
{
    for (QChar &c : text) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

} // namespace

// Returns 2 for usage errors before anything is read; otherwise prints the overlapping occurrences
// and returns 2 only if some source failed.
int CalendarCommand::run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The event occurrences Stirwell's calendar reader sees between two local times."));
    parser.addOption({QStringLiteral("from"), QStringLiteral("Start of the window, local time."),
                      QStringLiteral("YYYY-MM-DDTHH:MM")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("End of the window, local time."),
                      QStringLiteral("YYYY-MM-DDTHH:MM")});
    parser.addOption({QStringLiteral("json"), QStringLiteral("One JSON object per occurrence and line.")});
    parser.addOption({QStringLiteral("titles"), QStringLiteral("Show the events' titles.")});
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("iCalendar files or folders; without any, the calendars of your settings."),
                                 QStringLiteral("[FILE.ics ...]"));
    // QCommandLineParser takes the first element as the program name, so one is put in front of
    // the user's arguments.
    if (!parser.parse(QStringList{QStringLiteral("stirwell calendar")} + arguments)) {
        err << "stirwell calendar: " << parser.errorText() << Qt::endl;
        return 2;
    }
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const std::optional<QDateTime> from = parseLocal(parser.value(QStringLiteral("from")), zone);
    const std::optional<QDateTime> to = parseLocal(parser.value(QStringLiteral("to")), zone);
    if (!from || !to) {
        err << "stirwell calendar: --from and --to are needed, as YYYY-MM-DDTHH:MM in local time" << Qt::endl;
        return 2;
    }
    // An equal --from and --to is allowed: a zero-length window lists the occurrences that touch
    // that moment.
    if (*to < *from) {
        err << "stirwell calendar: --to is before --from" << Qt::endl;
        return 2;
    }
    // Both bounds become seconds since the epoch, the unit in which event start and end are
    // compared and formatted.
    const double start = double(from->toSecsSinceEpoch());
    const double end = double(to->toSecsSinceEpoch());
    const QStringList files = parser.positionalArguments();
    Reading reading = files.isEmpty() ? readSettings(start, end, err) : readFiles(files, start, end, zone, err);

    // Orders by start, then end. Being stable, it keeps read order among identical spans, so the
    // same occurrence read from two files prints in path order.
    std::stable_sort(reading.events.begin(), reading.events.end(), [](const CalendarEvent &a, const CalendarEvent &b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    const bool json = parser.isSet(QStringLiteral("json"));
    const bool titles = parser.isSet(QStringLiteral("titles"));
    for (const CalendarEvent &event : std::as_const(reading.events)) {
        // The overlap test includes both ends. With a window of 10:00–11:00, an event from 09:00
        // to 10:00 is listed, because its end equals --from.
        if (event.start > end || event.end < start)
            continue;
        if (json) {
            QJsonObject object{{QStringLiteral("start"), isoWithOffset(event.start, zone)},
                               {QStringLiteral("end"), isoWithOffset(event.end, zone)},
                               {QStringLiteral("allDay"), event.isAllDay}};
            // With --titles, a missing title is written as JSON null rather than the key being
            // left out.
            if (titles)
                object.insert(QStringLiteral("title"), event.title ? QJsonValue(*event.title) : QJsonValue());
            out << QJsonDocument(object).toJson(QJsonDocument::Compact) << '\n';
        } else {
            out << isoWithOffset(event.start, zone) << ' ' << isoWithOffset(event.end, zone);
            if (event.isAllDay)
                out << " all-day";
            // A missing title prints as an empty field after the tab.
            if (titles)
                out << '\t' << oneLine(event.title.value_or(QString()));
            out << '\n';
        }
    }
    out.flush();
    // Status 2 even though the readable occurrences were printed above.
    return reading.failed ? 2 : 0;
}

} // namespace stirwell
