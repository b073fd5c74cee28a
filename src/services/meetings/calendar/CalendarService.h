#pragma once

#include "models/UpcomingMeeting.h"
#include "models/WalkingMeetingCheck.h"
#include "services/meetings/calendar/CalendarEvent.h"
#include "services/meetings/calendar/CalendarReader.h"
#include "services/meetings/calendar/CalendarStore.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace stirwell {

class PreferencesStore;
class Runtime;

// Answers the meeting detector's calendar questions: is a timed event on now,
// which timed event starts next, and does the one starting within five
// minutes suit a walking meeting. Reads, never writes.
//
// A serialised service: the calendar stores live on the service's own worker
// thread and every question runs there, one at a time, in the order asked.
// Stores block (EDS's registry takes seconds to come up; a large .ics file
// takes a tenth of a second to read), so nothing of theirs ever runs on the
// caller's thread. Questions return futures that finish on the worker
// thread; callers continue with QFuture::then(context, ...) to get the answer
// back on their own thread, or wait where blocking is fine (a command-line
// tool). The moment of a question and the preferences are read on the
// caller's thread when it is asked.
//
// No calendar is touched before onboarding is complete ("onboardingCompleted"),
// so the user is never asked about calendars before being told why. Which
// calendars are read is a preference: the desktop's calendar store unless
// switched off, plus any iCalendar files and folders the user added. A
// calendar that fails gives nothing and never keeps the others from
// answering. The events around now are fetched at most once a minute.
//
// Callers that must answer at once (the meeting detector's polls) use the
// known...() questions: they answer from the events last fetched and, when
// those are a minute old, start a fetch in the background; `eventsUpdated`
// is emitted on the service's thread when it is in.
class CalendarService : public QObject {
    Q_OBJECT
public:
    static inline const QString kOnboardingCompletedKey = QStringLiteral("onboardingCompleted");
    // Boolean, true when absent: read the desktop's calendar store.
    static inline const QString kReadSystemCalendarsKey = QStringLiteral("calendarReadSystemStore");
    // String: a JSON array of paths of iCalendar files or folders.
    static inline const QString kCalendarFilePathsKey = QStringLiteral("calendarFilePaths");

    static constexpr double kRefreshInterval = CalendarReader::kRefreshInterval;

    CalendarService(Runtime &runtime, PreferencesStore &preferences, CalendarStoreFactory &factory,
                    QObject *parent = nullptr);
    // Waits for the questions already asked to be answered (each is one
    // bounded store read at most), then closes the stores on their thread.
    ~CalendarService() override;

    [[nodiscard]] QFuture<bool> hasCurrentCalendarEvent();
    // The first timed event (in store order) with start <= now <= end.
    [[nodiscard]] QFuture<std::optional<CalendarEvent>> currentEvent();
    // The timed event starting soonest in (now, now + within]; on equal
    // starts the one the stores list first.
    [[nodiscard]] QFuture<std::optional<UpcomingMeeting>> nextMeeting(double within);
    // The next timed event within five minutes, as a walking-meeting check;
    // nothing when there is none or it has no title.
    [[nodiscard]] QFuture<std::optional<WalkingMeetingCheck>> upcomingWalkingMeeting();
    // Every occurrence overlapping [start, end] (all-day ones too), read from
    // the stores for this question and not kept: for tools.
    [[nodiscard]] QFuture<QList<CalendarEvent>> eventsBetween(double start, double end);
    // The calendars the settings choose and whether each could be read
    // (asking for access where it was not yet granted): for diagnostics.
    [[nodiscard]] QFuture<QList<CalendarSourceStatus>> calendars();

    // At once, from the events last fetched (see the class comment).
    [[nodiscard]] bool knownHasCurrentEvent();
    [[nodiscard]] std::optional<UpcomingMeeting> knownNextMeeting(double within);
    [[nodiscard]] std::optional<WalkingMeetingCheck> knownWalkingMeeting();

    // Whether any calendar has been granted in this run, as last heard from
    // the worker.
    [[nodiscard]] bool hasAccess() const { return m_hasAccess; }

    // The questions over a list of events in store order, at `now`.
    [[nodiscard]] static std::optional<CalendarEvent> currentIn(const QList<CalendarEvent> &events, double now);
    [[nodiscard]] static std::optional<CalendarEvent> earliestUpcomingIn(const QList<CalendarEvent> &events,
                                                                         double now, double within);
    [[nodiscard]] static std::optional<WalkingMeetingCheck> walkingCheckFor(const std::optional<CalendarEvent> &event);

    // Two or three distinct attendees and at least 30 minutes.
    [[nodiscard]] static bool isWalkingMeetingCandidate(int attendeeCount, double durationSeconds);
    // The identifier (or, without one, the title), "@", and the start in whole
    // seconds since the Unix epoch.
    [[nodiscard]] static QString walkingMeetingID(const std::optional<QString> &eventIdentifier, const QString &title,
                                                  double start);
    [[nodiscard]] static int distinctAttendeeCount(const std::optional<QStringList> &attendees);
    [[nodiscard]] static int distinctCount(const QList<std::optional<QString>> &values);

    // The file paths stored under kCalendarFilePathsKey; anything unreadable
    // reads as none.
    [[nodiscard]] static QStringList calendarFilePaths(const PreferencesStore &preferences);
    static void setCalendarFilePaths(PreferencesStore &preferences, const QStringList &paths);
    // The calendars the preferences choose.
    [[nodiscard]] static CalendarSettings settingsFrom(const PreferencesStore &preferences);

Q_SIGNALS:
    void eventsUpdated();

private:
    struct Worker;
    struct Known {
        QList<CalendarEvent> events;
        double from = 0;
        double to = 0;
    };

    template <typename T>
    [[nodiscard]] QFuture<T> ask(std::function<T(CalendarReader &, const CalendarSettings &, const CalendarClock &)> work);
    [[nodiscard]] CalendarClock clockNow() const;
    // On the worker: hands what a fetch brought to this thread.
    void publish(CalendarReader &reader, double askedAt);
    // The events last fetched, starting a fetch when they are old.
    [[nodiscard]] const QList<CalendarEvent> &knownEvents();

    Runtime &m_runtime;
    PreferencesStore &m_preferences;
    std::unique_ptr<Worker> m_worker;

    // This thread's copy of the last fetch.
    Known m_known;
    std::optional<double> m_knownAt; // monotonic, when the fetch was asked
    bool m_refreshPending = false;
    std::atomic<bool> m_hasAccess = false; // written by the worker
};

} // namespace stirwell
