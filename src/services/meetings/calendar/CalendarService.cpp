/*
 * Runs every calendar question on one worker thread that owns a CalendarReader, and mirrors the
 * last fetch back to the service's own thread. ask reads the settings and the clock on the
 * caller's thread, posts the work to the worker's context object, and fulfils a promise there.
 * publish then queues the fetched events back, so the known...() methods can answer without
 * blocking. The static helpers pick the current, next and walking-meeting event from a list in
 * store order, and read or write the file-path preference as a JSON array.
 */
#include "services/meetings/calendar/CalendarService.h"

#include "runtime/Runtime.h"
#include "services/storage/PreferencesStore.h"

#include <QJsonArray>
#include <QMetaObject>
#include <QPromise>
#include <QThread>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace stirwell {

namespace {
// Seconds on either side of now fetched for current-event questions; the walking-meeting lookahead
// is five minutes.
constexpr double kCurrentSlack = 60;
constexpr double kWalkingMeetingWindow = 300;
} // namespace

// The worker thread and what lives on it. `context` lives on the thread, so
// that work posted to it runs there; `reader` is touched only from there.
struct CalendarService::Worker {
    explicit Worker(CalendarStoreFactory &factory)
        : reader(std::make_unique<CalendarReader>(factory))
    {
    }

    QThread thread;
    // Created on the constructing thread and moved to the worker in the constructor; calls queued
    // on it run on the worker thread.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    std::unique_ptr<CalendarReader> reader;
    // The reader's fetchCount as of the last publish, used to tell whether a question caused a new
    // fetch; touched only on the worker.
    quint64 publishedFetches = 0;
};

CalendarService::CalendarService(Runtime &runtime, PreferencesStore &preferences, CalendarStoreFactory &factory,
                                 QObject *parent)
    : QObject(parent)
    , m_runtime(runtime)
    , m_preferences(preferences)
    , m_worker(std::make_unique<Worker>(factory))
{
    m_worker->thread.setObjectName(QStringLiteral("stirwell-calendar"));
    m_worker->context->moveToThread(&m_worker->thread);
    m_worker->thread.start();
    // Clearing m_knownAt makes the next knownEvents call start a fetch at once. The reader
    // rebuilds its sources by itself when it sees the new settings.
    connect(&m_preferences, &PreferencesStore::changed, this, [this](const QString &key) {
        // The chosen calendars changed: what is known is of the old ones.
        if (key == kOnboardingCompletedKey || key == kReadSystemCalendarsKey || key == kCalendarFilePathsKey)
            m_knownAt.reset();
    });
}

CalendarService::~CalendarService()
{
    // The stores go on the thread that used them, then the context comes
    // back here to be deleted with the worker.
    Worker *worker = m_worker.get();
    QThread *home = thread();
    // moveToThread must be called from the object's current thread, so the move back happens
    // inside the posted call. Because queued calls run in order, it runs only after every question
    // already asked.
    QMetaObject::invokeMethod(
        worker->context.get(),
        [worker, home] {
            worker->reader.reset();
            worker->context->moveToThread(home);
            worker->thread.quit();
        },
        Qt::QueuedConnection);
    // Blocks until the worker has drained the earlier questions and its event loop has quit.
    worker->thread.wait();
}

CalendarSettings CalendarService::settingsFrom(const PreferencesStore &preferences)
{
    CalendarSettings settings;
    settings.onboardingCompleted = preferences.boolValue(kOnboardingCompletedKey).value_or(false);
    // Absent means true, so the desktop store is read unless it has been switched off.
    settings.readSystemStore = preferences.boolValue(kReadSystemCalendarsKey).value_or(true);
    settings.filePaths = calendarFilePaths(preferences);
    return settings;
}

CalendarClock CalendarService::clockNow() const
{
    return {m_runtime.now(), m_runtime.monotonic(), m_runtime.calendar().timeZone()};
}

template <typename T>
QFuture<T> CalendarService::ask(std::function<T(CalendarReader &, const CalendarSettings &, const CalendarClock &)> work)
{
    // Shared, so that the posted lambda can keep the promise alive; start() marks the future as
    // running before any work is posted.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    // Copied into the lambda, so the worker sees the preferences and the moment as they were when
    // asked, not when the question runs.
    const CalendarSettings settings = settingsFrom(m_preferences);
    const CalendarClock clock = clockNow();
    Worker *worker = m_worker.get();
    // A promise never fulfilled (the service went first) cancels its future.
    QMetaObject::invokeMethod(
        worker->context.get(),
        [this, worker, promise, settings, clock, work = std::move(work)] {
            T answer = work(*worker->reader, settings, clock);
            // Published before the answer, so that whoever has it sees
            // hasAccess() as of the same read.
            publish(*worker->reader, clock.monotonic);
            promise->addResult(std::move(answer));
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

void CalendarService::publish(CalendarReader &reader, double askedAt)
{
    // Only a question that caused a fetch sends events back. Cache hits and readBetween post
    // nothing but the reset of the pending flag.
    const bool fetched = reader.fetchCount() != m_worker->publishedFetches;
    m_worker->publishedFetches = reader.fetchCount();
    // Atomic because it is written here on the worker and read by hasAccess() on the service's
    // thread.
    m_hasAccess = reader.hasAccess();
    std::optional<Known> known;
    if (fetched)
        known = Known{reader.cachedEvents(), reader.cachedFrom(), reader.cachedTo()};
    QMetaObject::invokeMethod(
        this,
        [this, known = std::move(known), askedAt] {
            // Whatever question this answered, what is known is now as new
            // as a refresh would make it.
            m_refreshPending = false;
            if (!known)
                return;
            m_known = *known;
            // The age of the known events counts from when the question was asked, not from when
            // the worker ran it.
            m_knownAt = askedAt;
            Q_EMIT eventsUpdated();
        },
        Qt::QueuedConnection);
}

QFuture<std::optional<CalendarEvent>> CalendarService::currentEvent()
{
    return ask<std::optional<CalendarEvent>>(
        [](CalendarReader &reader, const CalendarSettings &settings, const CalendarClock &clock) {
            // A ±60 s window fetches events that touch the minute around now; currentIn then keeps
            // the first one that actually covers now.
            return currentIn(reader.eventsBetween(settings, clock, clock.now - kCurrentSlack, clock.now + kCurrentSlack),
                             clock.now);
        });
}

QFuture<bool> CalendarService::hasCurrentCalendarEvent()
{
    return ask<bool>([](CalendarReader &reader, const CalendarSettings &settings, const CalendarClock &clock) {
        return currentIn(reader.eventsBetween(settings, clock, clock.now - kCurrentSlack, clock.now + kCurrentSlack),
                         clock.now)
            .has_value();
    });
}

QFuture<std::optional<UpcomingMeeting>> CalendarService::nextMeeting(double within)
{
    return ask<std::optional<UpcomingMeeting>>(
        [within](CalendarReader &reader, const CalendarSettings &settings,
                 const CalendarClock &clock) -> std::optional<UpcomingMeeting> {
            const auto event =
                earliestUpcomingIn(reader.eventsBetween(settings, clock, clock.now, clock.now + within), clock.now, within);
            if (!event)
                return std::nullopt;
            return UpcomingMeeting{event->start, event->title};
        });
}

QFuture<std::optional<WalkingMeetingCheck>> CalendarService::upcomingWalkingMeeting()
{
    return ask<std::optional<WalkingMeetingCheck>>(
        [](CalendarReader &reader, const CalendarSettings &settings, const CalendarClock &clock) {
            return walkingCheckFor(earliestUpcomingIn(
                reader.eventsBetween(settings, clock, clock.now, clock.now + kWalkingMeetingWindow), clock.now,
                kWalkingMeetingWindow));
        });
}

QFuture<QList<CalendarEvent>> CalendarService::eventsBetween(double start, double end)
{
    return ask<QList<CalendarEvent>>(
        [start, end](CalendarReader &reader, const CalendarSettings &settings, const CalendarClock &clock) {
            return reader.readBetween(settings, clock, start, end);
        });
}

QFuture<QList<CalendarSourceStatus>> CalendarService::calendars()
{
    return ask<QList<CalendarSourceStatus>>(
        [](CalendarReader &reader, const CalendarSettings &settings, const CalendarClock &clock) {
            // Opening and asking for access is what a read does first.
            (void)reader.eventsBetween(settings, clock, clock.now, clock.now);
            return reader.sources();
        });
}

const QList<CalendarEvent> &CalendarService::knownEvents()
{
    const double monotonic = m_runtime.monotonic();
    // Two guards: no second fetch while one is still pending, and none until a minute has passed
    // since the last one was asked.
    if (!m_refreshPending && (!m_knownAt || monotonic - *m_knownAt >= kRefreshInterval)) {
        m_refreshPending = true;
        // A fetch of the whole window around now, whatever it finds; the
        // answer comes back through publish().
        (void)ask<bool>([](CalendarReader &reader, const CalendarSettings &settings, const CalendarClock &clock) {
            (void)reader.eventsBetween(settings, clock, clock.now - kCurrentSlack, clock.now + 1800);
            return true;
        });
        // Whatever it brings (nothing, without access), the next fetch is
        // due a minute from now.
        m_knownAt = monotonic;
    }
    // A reference to the current copy, which a later publish replaces, so callers use it right
    // away.
    return m_known.events;
}

bool CalendarService::knownHasCurrentEvent()
{
    return currentIn(knownEvents(), m_runtime.now()).has_value();
}

std::optional<UpcomingMeeting> CalendarService::knownNextMeeting(double within)
{
    const auto event = earliestUpcomingIn(knownEvents(), m_runtime.now(), within);
    if (!event)
        return std::nullopt;
    return UpcomingMeeting{event->start, event->title};
}

std::optional<WalkingMeetingCheck> CalendarService::knownWalkingMeeting()
{
    return walkingCheckFor(earliestUpcomingIn(knownEvents(), m_runtime.now(), kWalkingMeetingWindow));
}

std::optional<CalendarEvent> CalendarService::currentIn(const QList<CalendarEvent> &events, double now)
{
    for (const CalendarEvent &event : events) {
        // All-day events never count as current; both ends are inclusive.
        if (!event.isAllDay && event.start <= now && event.end >= now)
            return event;
    }
    return std::nullopt;
}

std::optional<CalendarEvent> CalendarService::earliestUpcomingIn(const QList<CalendarEvent> &events, double now,
                                                                 double within)
{
    std::optional<CalendarEvent> earliest;
    for (const CalendarEvent &event : events) {
        // The start must be strictly after now and at most now + within. With now = 1000 and
        // within = 300, a start of 1000 is skipped, 1300 is kept and 1301 is skipped.
        if (event.isAllDay || event.start <= now || event.start > now + within)
            continue;
        // Strict comparison keeps the first event in store order when two starts are equal.
        if (!earliest || event.start < earliest->start)
            earliest = event;
    }
    return earliest;
}

std::optional<WalkingMeetingCheck> CalendarService::walkingCheckFor(const std::optional<CalendarEvent> &event)
{
    // An untitled event gives no check, because both the ID fallback and the check need the title.
    if (!event || !event->title)
        return std::nullopt;
    const int attendeeCount = distinctAttendeeCount(event->attendees);
    const double durationSeconds = event->end - event->start;
    // Duration minutes are truncated, so 1799 s gives 29.
    return WalkingMeetingCheck{walkingMeetingID(event->eventIdentifier, *event->title, event->start), *event->title,
                               attendeeCount, static_cast<int>(std::trunc(durationSeconds / 60.0)),
                               isWalkingMeetingCandidate(attendeeCount, durationSeconds)};
}

bool CalendarService::isWalkingMeetingCandidate(int attendeeCount, double durationSeconds)
{
    // For example, 3 attendees over 1800 s qualifies; 4 attendees, or 1799 s, does not.
    return attendeeCount >= 2 && attendeeCount <= 3 && durationSeconds >= 1800;
}

QString CalendarService::walkingMeetingID(const std::optional<QString> &eventIdentifier, const QString &title,
                                          double start)
{
    // The start is truncated to whole seconds. With no identifier, title "Sync" and start 1234.9,
    // this gives "Sync@1234".
    return eventIdentifier.value_or(title) + u'@' + QString::number(static_cast<qint64>(std::trunc(start)));
}

int CalendarService::distinctAttendeeCount(const std::optional<QStringList> &attendees)
{
    if (!attendees)
        return 0;
    QList<std::optional<QString>> values;
    // Each attendee is wrapped as present, so distinctCount counts distinct strings and a repeated
    // attendee counts once.
    for (const QString &attendee : *attendees)
        values.append(attendee);
    return distinctCount(values);
}

int CalendarService::distinctCount(const QList<std::optional<QString>> &values)
{
    QSet<QString> distinct;
    for (const std::optional<QString> &value : values) {
        if (value)
            distinct.insert(*value);
    }
    return static_cast<int>(distinct.size());
}

QStringList CalendarService::calendarFilePaths(const PreferencesStore &preferences)
{
    const std::optional<QString> stored = preferences.stringValue(kCalendarFilePathsKey);
    if (!stored)
        return {};
    // Malformed JSON or a non-array gives an empty array() and so no paths. Non-string elements
    // become empty strings and are skipped, and duplicates are kept once, in first-seen order.
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    QStringList paths;
    const QJsonArray array = document.array();
    for (const QJsonValue &value : array) {
        const QString path = value.toString();
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

void CalendarService::setCalendarFilePaths(PreferencesStore &preferences, const QStringList &paths)
{
    // Stores the paths exactly as given, duplicates included, as compact JSON; duplicates are
    // removed only when the paths are read back.
    preferences.setString(kCalendarFilePathsKey,
                          QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact)));
}

} // namespace stirwell
