/*
 * Drives CalendarService with fake calendar stores on a virtual clock. FakeFactory hands the
 * service forwarding stores whose targets the factory keeps owning, so tests can edit events and
 * read counters after the service holds its handles, and can replace the service while keeping the
 * same fakes. Each question returns a QFuture that the tests resolve with test::await. The service
 * also keeps "known" answers derived from its last fetch, and it emits eventsUpdated once a fetch
 * completes. The cases cover onboarding gating, time-window edges, store order, walking-meeting
 * rules, refresh rate, refusing stores, preference parsing, and store work running off the calling
 * thread.
 */
#include "support/QtPrinters.h"

#include "support/Await.h"

#include "runtime/virtual/VirtualRuntime.h"
#include "services/meetings/calendar/CalendarService.h"
#include "services/meetings/calendar/CalendarServiceSource.h"
#include "services/storage/PreferencesStore.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QThread>

namespace stirwell {
namespace {

// A store that answers from a list, in list order, and counts its use.
class FakeStore final : public CalendarStore {
public:
    // Records the calling thread, then blocks on the gate if one is set, and only then counts the
    // request. A request that is still held has therefore not been counted yet.
    bool requestAccess() override
    {
        threads.insert(QThread::currentThread());
        if (gate)
            gate->acquire();
        ++accessRequests;
        return grants;
    }
    // The overlap test is inclusive at both ends, so an event that only touches the range is
    // returned. The time zone is ignored, and list order is kept.
    QList<CalendarEvent> eventsBetween(double start, double end, const QTimeZone &) override
    {
        threads.insert(QThread::currentThread());
        ++reads;
        QList<CalendarEvent> overlapping;
        for (const CalendarEvent &event : events) {
            if (event.start <= end && event.end >= start)
                overlapping.append(event);
        }
        return overlapping;
    }

    bool grants = true;
    QList<CalendarEvent> events;
    int accessRequests = 0;
    int reads = 0;
    // Where the store was used, and a gate that holds access requests until
    // the test lets them through (a registry slow to come up).
    QSet<QThread *> threads;
    // Not owned. The test's semaphore must outlive any access request made through this store.
    QSemaphore *gate = nullptr;
};

class FakeFactory final : public CalendarStoreFactory {
public:
    // When `system` is null, the service receives a null system store.
    std::unique_ptr<CalendarStore> createSystemStore() override { return take(system); }
    // Every requested path is logged, including unknown ones, which receive a null store. This
    // lets a test check how many times a path was opened.
    std::unique_ptr<CalendarStore> createFileStore(const QString &path) override
    {
        createdFiles.append(path);
        return take(files.value(path));
    }

    // The stores stay reachable through these pointers after being handed over.
    FakeStore *system = nullptr;
    QHash<QString, FakeStore *> files;
    QStringList createdFiles;
    // Keeps every fake alive for the whole test, independent of the handles the service destroys.
    std::vector<std::unique_ptr<FakeStore>> owned;

    FakeStore *make()
    {
        owned.push_back(std::make_unique<FakeStore>());
        return owned.back().get();
    }

private:
    // Wraps a raw pointer. When the service destroys the Forward, the FakeStore and its counters
    // survive, so tests can rebuild `service` and keep counting.
    std::unique_ptr<CalendarStore> take(FakeStore *store)
    {
        if (!store)
            return nullptr;
        // Hand out a forwarding store so the test keeps the original.
        struct Forward final : CalendarStore {
            explicit Forward(FakeStore *s) : target(s) {}
            bool requestAccess() override { return target->requestAccess(); }
            QList<CalendarEvent> eventsBetween(double a, double b, const QTimeZone &z) override
            {
                return target->eventsBetween(a, b, z);
            }
            FakeStore *target;
        };
        return std::make_unique<Forward>(store);
    }
};

// 2024-06-11 10:00:00 UTC.
constexpr double kTen = 1718100000;

// A null title or id leaves that field at the event's default. The attendee list is assigned only
// when it is non-empty.
CalendarEvent timed(double start, double end, const char *title, QStringList attendees = {}, const char *id = nullptr)
{
    CalendarEvent event;
    event.start = start;
    event.end = end;
    if (title)
        event.title = QString::fromUtf8(title);
    if (id)
        event.eventIdentifier = QString::fromUtf8(id);
    if (!attendees.isEmpty())
        event.attendees = attendees;
    return event;
}

class CalendarServiceTest : public ::testing::Test {
protected:
    // Each test starts with a system store and onboarding already complete. Tests that need
    // otherwise change the preference themselves.
    CalendarServiceTest()
    {
        factory.system = factory.make();
        preferences.setBool(CalendarService::kOnboardingCompletedKey, true);
    }

    // The clock starts an hour before kTen, with UTC as the local calendar. Most tests advance to
    // kTen first.
    VirtualRuntime runtime{kTen - 3600, LocalCalendar(QTimeZone::utc())};
    PreferencesStore preferences;
    FakeFactory factory;
    // Declared last, so it is constructed after the runtime, preferences and factory. Tests
    // reassign it to get a service with no cached fetch.
    std::unique_ptr<CalendarService> service = std::make_unique<CalendarService>(runtime, preferences, factory);
    FakeStore &store() { return *factory.system; }
};

TEST_F(CalendarServiceTest, NothingIsAskedBeforeOnboardingIsComplete)
{
    // Until onboarding is complete, every question gets an empty answer without asking for access
    // or reading any store.
    preferences.setBool(CalendarService::kOnboardingCompletedKey, false);
    store().events = {timed(kTen - 3600, kTen, "Now", {}, "a")};
    EXPECT_FALSE(test::await(service->hasCurrentCalendarEvent()));
    EXPECT_EQ(test::await(service->currentEvent()), std::nullopt);
    EXPECT_EQ(test::await(service->nextMeeting(1800)), std::nullopt);
    EXPECT_EQ(test::await(service->upcomingWalkingMeeting()), std::nullopt);
    EXPECT_EQ(store().accessRequests, 0);
    EXPECT_EQ(store().reads, 0);
    EXPECT_FALSE(service->hasAccess());

    // The flag is read at question time, so setting it takes effect on the same service with one
    // access request.
    preferences.setBool(CalendarService::kOnboardingCompletedKey, true);
    EXPECT_TRUE(test::await(service->hasCurrentCalendarEvent()));
    EXPECT_TRUE(service->hasAccess());
    EXPECT_EQ(store().accessRequests, 1);
}

TEST_F(CalendarServiceTest, CurrentEventIncludesItsEndSecond)
{
    store().events = {timed(kTen, kTen + 1800, "Review")};
    const struct {
        double at;
        bool current;
    } cases[] = {{kTen - 1, false}, {kTen, true}, {kTen + 1800, true}, {kTen + 1801, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at - kTen);
        runtime.advanceTo(c.at);
        EXPECT_EQ(test::await(service->hasCurrentCalendarEvent()), c.current);
    }
}

TEST_F(CalendarServiceTest, AllDayEventsAreNeverCurrentNorNext)
{
    // The holiday spans kTen, and the offsite starts 60 seconds later. Both are all-day, so
    // neither is current, next or a walking candidate.
    CalendarEvent holiday = timed(kTen - 36000, kTen + 50400, "Holiday");
    holiday.isAllDay = true;
    CalendarEvent tomorrow = timed(kTen + 60, kTen + 86460, "Offsite");
    tomorrow.isAllDay = true;
    store().events = {holiday, tomorrow};
    runtime.advanceTo(kTen);
    EXPECT_EQ(test::await(service->currentEvent()), std::nullopt);
    EXPECT_EQ(test::await(service->nextMeeting(1800)), std::nullopt);
    EXPECT_EQ(test::await(service->upcomingWalkingMeeting()), std::nullopt);
}

TEST_F(CalendarServiceTest, NextMeetingStartsStrictlyLaterAndEarliestWins)
{
    // kTen - 1 is excluded because a next meeting must start strictly after now. kTen + 1 beats
    // kTen + 900 although it is listed last, so the earliest start wins over list order.
    store().events = {timed(kTen - 1, kTen + 600, "Started a second ago"), timed(kTen + 900, kTen + 1200, "Later"),
                      timed(kTen + 1, kTen + 600, "In one second")};
    runtime.advanceTo(kTen);
    EXPECT_EQ(test::await(service->nextMeeting(1800)), (UpcomingMeeting{kTen + 1, QStringLiteral("In one second")}));
    // A window of 0.5 seconds ends before kTen + 1, so nothing is returned.
    EXPECT_EQ(test::await(service->nextMeeting(0.5)), std::nullopt);
    // Beyond the window: nothing.
    store().events = {timed(kTen + 1801, kTen + 3600, "Too late")};
    // A fresh service, because the old one would still answer from its cached fetch.
    service = std::make_unique<CalendarService>(runtime, preferences, factory);
    EXPECT_EQ(test::await(service->nextMeeting(1800)), std::nullopt);
}

TEST_F(CalendarServiceTest, EqualStartsGoToTheFirstInStoreOrder)
{
    FakeStore *file = factory.make();
    factory.files.insert(QStringLiteral("/cal.ics"), file);
    CalendarService::setCalendarFilePaths(preferences, {QStringLiteral("/cal.ics")});
    store().events = {timed(kTen + 600, kTen + 1200, "From the desktop store")};
    file->events = {timed(kTen + 600, kTen + 1200, "From the file")};
    runtime.advanceTo(kTen);
    // With equal starts, the system store's event comes before the file store's, since the system
    // store is consulted first.
    EXPECT_EQ(test::await(service->nextMeeting(1800))->title, QStringLiteral("From the desktop store"));
    // Without a title the meeting is still reported, untitled.
    store().events = {timed(kTen + 300, kTen + 1200, nullptr)};
    // Advancing by kRefreshInterval makes the next question fetch again, and it picks up the
    // replaced events. A missing title is reported as nullopt.
    runtime.advance(CalendarService::kRefreshInterval);
    EXPECT_EQ(test::await(service->nextMeeting(1800)), (UpcomingMeeting{kTen + 300, std::nullopt}));
}

TEST_F(CalendarServiceTest, WalkingMeetingChecks)
{
    const QString a = QStringLiteral("mailto:a@example.com");
    const QString b = QStringLiteral("mailto:b@example.com");
    const QString c = QStringLiteral("mailto:c@example.com");
    const QString d = QStringLiteral("mailto:d@example.com");
    // The id is the event identifier, or failing that the title, then "@", then the start in whole
    // seconds: kTen + 120 gives 1718100120. Duration in minutes: 1800 s gives 30 and 1740 s gives
    // 29. Attendees are counted distinct. Two or three attendees with at least thirty minutes
    // qualify; four do not, even at sixty minutes. Without a title or identifier there is no check
    // at all, and a start 301 s away is beyond the 300-second lead.
    const struct {
        const char *name;
        CalendarEvent event;
        std::optional<WalkingMeetingCheck> expected;
    } cases[] = {
        {"30 minutes, two attendees", timed(kTen + 120, kTen + 1920, "Sync", {a, b}, "ev1"),
         WalkingMeetingCheck{QStringLiteral("ev1@1718100120"), QStringLiteral("Sync"), 2, 30, true}},
        {"one attendee listed twice", timed(kTen + 120, kTen + 1920, "Sync", {a, a}, "ev1"),
         WalkingMeetingCheck{QStringLiteral("ev1@1718100120"), QStringLiteral("Sync"), 1, 30, false}},
        {"29 minutes, three attendees", timed(kTen + 120, kTen + 1860, "Sync", {a, b, c}, "ev1"),
         WalkingMeetingCheck{QStringLiteral("ev1@1718100120"), QStringLiteral("Sync"), 3, 29, false}},
        {"four attendees", timed(kTen + 120, kTen + 3720, "All hands", {a, b, c, d}),
         WalkingMeetingCheck{QStringLiteral("All hands@1718100120"), QStringLiteral("All hands"), 4, 60, false}},
        {"no title", timed(kTen + 120, kTen + 1920, nullptr, {a, b}), std::nullopt},
        {"starts in more than five minutes", timed(kTen + 301, kTen + 2200, "Sync", {a, b}), std::nullopt},
    };
    for (const auto &c2 : cases) {
        SCOPED_TRACE(c2.name);
        store().events = {c2.event};
        // A fresh service for each case, so that a cached fetch from the previous case cannot
        // answer.
        service = std::make_unique<CalendarService>(runtime, preferences, factory);
        runtime.advanceTo(kTen);
        EXPECT_EQ(test::await(service->upcomingWalkingMeeting()), c2.expected);
    }
}

TEST(CalendarServiceStaticsTest, IdentifiersAndCounts)
{
    // Start seconds are truncated, not rounded: 100.9 gives 100.
    EXPECT_EQ(CalendarService::walkingMeetingID(std::nullopt, QStringLiteral("Standup"), 100.9),
              QStringLiteral("Standup@100"));
    EXPECT_EQ(CalendarService::walkingMeetingID(QStringLiteral("uid-1"), QStringLiteral("Standup"), 1718100000.2),
              QStringLiteral("uid-1@1718100000"));
    EXPECT_EQ(CalendarService::distinctAttendeeCount(std::nullopt), 0);
    // nullopt entries are not counted, and duplicates count once: {a, null, a, b} gives 2.
    EXPECT_EQ(CalendarService::distinctCount({QStringLiteral("a"), std::nullopt, QStringLiteral("a"), QStringLiteral("b")}),
              2);
    EXPECT_TRUE(CalendarService::isWalkingMeetingCandidate(3, 1800));
    EXPECT_FALSE(CalendarService::isWalkingMeetingCandidate(1, 3600));
    // The threshold compares seconds. 1799.9 fails even though it is within a tenth of a second of
    // thirty minutes.
    EXPECT_FALSE(CalendarService::isWalkingMeetingCandidate(2, 1799.9));
}

TEST_F(CalendarServiceTest, EventsAreFetchedAtMostOnceAMinute)
{
    store().events = {timed(kTen + 120, kTen + 1920, "Sync")};
    runtime.advanceTo(kTen);
    // Twelve rounds of 4 seconds cover 48 seconds, and all three questions are answered from a
    // single read.
    for (int i = 0; i < 12; ++i) {
        (void)test::await(service->hasCurrentCalendarEvent());
        (void)test::await(service->nextMeeting(1800));
        (void)test::await(service->upcomingWalkingMeeting());
        runtime.advance(4);
    }
    EXPECT_EQ(store().reads, 1);
    // Now 68 seconds have passed since the fetch, so the next question reads again. The meeting at
    // kTen + 120 is still within 1800 seconds.
    runtime.advance(20);
    EXPECT_TRUE(test::await(service->nextMeeting(1800)));
    EXPECT_EQ(store().reads, 2);
}

TEST_F(CalendarServiceTest, ARefusingStoreDoesNotBlockTheOthersAndIsAskedAgainLater)
{
    store().grants = false;
    FakeStore *file = factory.make();
    factory.files.insert(QStringLiteral("/work.ics"), file);
    file->events = {timed(kTen - 60, kTen + 60, "From the file")};
    CalendarService::setCalendarFilePaths(preferences, {QStringLiteral("/work.ics")});
    runtime.advanceTo(kTen);
    // A store that refuses access does not stop the file store from answering, and the refusing
    // store is never read.
    EXPECT_EQ(test::await(service->currentEvent())->title, QStringLiteral("From the file"));
    EXPECT_EQ(store().reads, 0);
    EXPECT_EQ(store().accessRequests, 1);
    (void)test::await(service->currentEvent());
    // The refusal is remembered until the next refresh, so asking again does not request access
    // again.
    EXPECT_EQ(store().accessRequests, 1);
    store().grants = true;
    runtime.advance(CalendarService::kRefreshInterval);
    (void)test::await(service->currentEvent());
    // After kRefreshInterval, access is requested a second time. It is now granted, so the store
    // is read once.
    EXPECT_EQ(store().accessRequests, 2);
    EXPECT_EQ(store().reads, 1);
}

TEST_F(CalendarServiceTest, TheChosenCalendarsArePreferences)
{
    // Hand-edited nonsense reads as no files.
    preferences.setString(CalendarService::kCalendarFilePathsKey, QStringLiteral("{not json"));
    // Malformed JSON, and a value of the wrong type, both read as an empty path list rather than
    // failing.
    EXPECT_TRUE(CalendarService::calendarFilePaths(preferences).isEmpty());
    preferences.setInt(CalendarService::kCalendarFilePathsKey, 7);
    EXPECT_TRUE(CalendarService::calendarFilePaths(preferences).isEmpty());

    FakeStore *file = factory.make();
    factory.files.insert(QStringLiteral("/a.ics"), file);
    file->events = {timed(kTen - 60, kTen + 60, "File")};
    store().events = {timed(kTen - 60, kTen + 60, "Desktop")};
    runtime.advanceTo(kTen);
    // Both stores have a current event, and the system store's comes first.
    EXPECT_EQ(test::await(service->currentEvent())->title, QStringLiteral("Desktop"));

    preferences.setBool(CalendarService::kReadSystemCalendarsKey, false);
    CalendarService::setCalendarFilePaths(preferences, {QStringLiteral("/a.ics"), QStringLiteral("/a.ics")});
    // Both changes take effect at once, with no clock advance, so changing these preferences leads
    // to a new fetch. With system calendars off, the file's event answers.
    EXPECT_EQ(test::await(service->currentEvent())->title, QStringLiteral("File"));
    // The path is listed twice but its store is created once, so duplicate paths are dropped.
    EXPECT_EQ(factory.createdFiles, QStringList{QStringLiteral("/a.ics")});
}

// A store that blocks (EDS coming up, a large file) never holds up the
// caller: its work runs on the service's own thread, questions return at
// once and are answered when the store is done.
TEST_F(CalendarServiceTest, StoresRunOnTheServicesThreadAndNeverBlockTheCaller)
{
    QSemaphore gate;
    store().gate = &gate;
    store().events = {timed(kTen - 60, kTen + 600, "Standup"), timed(kTen + 900, kTen + 2700, "Review")};
    runtime.advanceTo(kTen);

    QSignalSpy updated(service.get(), &CalendarService::eventsUpdated);
    // The question returns a future at once while the store's access request is held on the gate.
    const QFuture<std::optional<UpcomingMeeting>> next = service->nextMeeting(1800);
    // The detector's polls answer at once from what is known: nothing yet.
    EXPECT_FALSE(service->knownHasCurrentEvent());
    EXPECT_EQ(service->knownNextMeeting(1800), std::nullopt);
    EXPECT_FALSE(next.isFinished());

    // Releasing the gate lets the held access requests through. The Standup started a minute ago
    // and is current, so the next meeting is the Review.
    gate.release(2);
    EXPECT_EQ(test::await(next), (UpcomingMeeting{kTen + 900, QStringLiteral("Review")}));
    ASSERT_TRUE(updated.wait(10000));
    EXPECT_TRUE(service->knownHasCurrentEvent());
    EXPECT_EQ(service->knownNextMeeting(1800), (UpcomingMeeting{kTen + 900, QStringLiteral("Review")}));
    // The Review starts 900 seconds away, beyond the five-minute lead, and has no attendees, so
    // there is no walking check.
    EXPECT_EQ(service->knownWalkingMeeting(), std::nullopt);
    EXPECT_TRUE(service->hasAccess());
    EXPECT_FALSE(store().threads.contains(QThread::currentThread()));
    // Every store call happened on one thread, and that thread is not the test's.
    EXPECT_EQ(store().threads.size(), 1);
}

// The polls' answers follow the clock between fetches, and a fetch starts in
// the background once what is known is a minute old.
TEST_F(CalendarServiceTest, KnownAnswersFollowTheClockAndRefreshOnceAMinute)
{
    store().events = {timed(kTen + 600, kTen + 2400, "Sync", {QStringLiteral("mailto:a@x"), QStringLiteral("mailto:b@x")})};
    runtime.advanceTo(kTen);
    QSignalSpy updated(service.get(), &CalendarService::eventsUpdated);
    // The detector's view, which hears of each fetch.
    CalendarServiceSource source(*service);
    QList<std::optional<UpcomingMeeting>> heard;
    // Called once per completed fetch. It reads the new known answer from inside the callback.
    source.setOnChanged([&] { heard.append(source.nextMeeting(1800)); });
    // Nothing is known yet, so this returns nullopt. Asking starts a background fetch.
    EXPECT_EQ(source.nextMeeting(1800), std::nullopt);
    ASSERT_TRUE(updated.wait(10000));
    EXPECT_EQ(store().reads, 1);
    EXPECT_EQ(heard, (QList<std::optional<UpcomingMeeting>>{UpcomingMeeting{kTen + 600, QStringLiteral("Sync")}}));
    EXPECT_EQ(service->knownNextMeeting(1800), (UpcomingMeeting{kTen + 600, QStringLiteral("Sync")}));
    EXPECT_FALSE(source.hasCurrentCalendarEvent());
    // Clears the callback so that later fetches do not append to `heard`.
    source.setOnChanged({});

    // At kTen + 400, Sync starts 200 seconds away, which is within the lead. It runs 1800 s with
    // two attendees, so it qualifies, computed from the known data without waiting.
    runtime.advance(400);
    const std::optional<WalkingMeetingCheck> walk = service->knownWalkingMeeting();
    ASSERT_TRUE(walk);
    EXPECT_EQ(walk->attendeeCount, 2);
    EXPECT_TRUE(walk->qualifies);
    // What is known is now over a minute old, so the known question also started a background
    // fetch, which is the second read.
    ASSERT_TRUE(updated.wait(10000));
    EXPECT_EQ(store().reads, 2);
    runtime.advance(200);
    // At kTen + 600 the meeting starts, and the inclusive start makes it current.
    EXPECT_TRUE(service->knownHasCurrentEvent());
}

TEST(UpcomingMeetingTest, DisplayLabel)
{
    const double now = kTen;
    // Under a minute away, there is no label.
    EXPECT_EQ(UpcomingMeeting(now + 30, QStringLiteral("Sync")).displayLabel(now), std::nullopt);
    // A title longer than 25 characters is cut to 24 characters plus an ellipsis. Minutes are
    // floored: 779 s gives 12.
    EXPECT_EQ(UpcomingMeeting(now + 12 * 60, QStringLiteral("An exceedingly long title here")).displayLabel(now),
              QStringLiteral("An exceedingly long titl\u2026 in 12 min"));
    EXPECT_EQ(UpcomingMeeting(now + 12 * 60 + 59, QStringLiteral("Twenty-five characters ok")).displayLabel(now),
              QStringLiteral("Twenty-five characters ok in 12 min"));
    // A whitespace-only or missing title falls back to the generic word.
    EXPECT_EQ(UpcomingMeeting(now + 60, QStringLiteral(" \n ")).displayLabel(now), QStringLiteral("Meeting in 1 min"));
    EXPECT_EQ(UpcomingMeeting(now + 60, std::nullopt).displayLabel(now), QStringLiteral("Meeting in 1 min"));
}

} // namespace
} // namespace stirwell
