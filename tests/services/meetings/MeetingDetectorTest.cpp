/*
 * Tests MeetingDetector by wiring it to fake sensors, processes, calendar and browser tabs, with
 * time driven by a VirtualRuntime that the tests advance by hand. The fixture builds the real
 * device, process and screen-share monitors around those fakes. It records every detector callback
 * into counters and lists, and reads the JSON-lines diagnostics log back to check what was logged.
 * Each test starts the detector, flips fake readings, advances virtual time, and asserts on
 * confirmation timing, reported minutes, post-meeting breaks, calendar state and walking
 * suggestions. A parameterized suite checks which combinations of signals are enough to confirm a
 * meeting.
 */
#include "services/meetings/MeetingDetector.h"

#include "MeetingFakes.h"
#include "runtime/virtual/VirtualRuntime.h"
#include "services/meetings/DeviceMonitor.h"
#include "services/meetings/ProcessMonitor.h"
#include "services/meetings/ScreenShareMonitor.h"
#include "services/observability/TimerDiagnosticsLogger.h"
#include "services/storage/PreferencesStore.h"
#include "support/TempXdg.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace stirwell;
using namespace stirwell::test;

namespace {

// 2025-03-07T14:03:20Z
constexpr double kStart = 1741356200.0;

// One parsed line of the diagnostics log: the event name plus the whole JSON object, so tests can
// read properties such as "camera_active" by key.
struct LoggedEvent {
    QString event;
    QJsonObject properties;
};

// Members are constructed in declaration order, so dir, preferences and runtime exist before
// logger, and every fake exists before the monitor built from it.
class MeetingDetectorTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    PreferencesStore preferences;
    // The virtual clock starts at kStart, so elapsed() gives seconds since the test began.
    VirtualRuntime runtime{kStart};
    // The logger writes into the temporary directory; events() reads that same log file back.
    TimerDiagnosticsLogger logger{preferences, runtime, dir.path()};
    FakeDeviceSensor cameraSensor;
    FakeDeviceSensor micSensor;
    FakeProcesses processList;
    FakeFullscreen fullscreen;
    FakeCalendar calendar;
    FakeBrowserTabs browserTabs;
    DeviceMonitor camera{runtime, cameraSensor};
    DeviceMonitor microphone{runtime, micSensor};
    ProcessMonitor processes{processList, fullscreen};
    // Shares processList with processes, so a process added by a test is seen by both monitors;
    // the second argument is null here.
    ScreenShareMonitor screenShare{processList, nullptr};
    // Last token accepted by the latch lambda in makeDetector; offering the same token again is
    // refused.
    QString walkingLatch;
    std::unique_ptr<MeetingDetector> detector;

    // started counts onMeetingStarted calls; the vectors below keep the minutes or titles passed
    // to the other callbacks, in order.
    int started = 0;
    std::vector<int> ended;
    std::vector<int> postMeetingBreaks;
    QStringList walkingSuggestions;

    void SetUp() override
    {
        // Turns diagnostics logging on, so events() has lines to read.
        preferences.setBool(TimerDiagnosticsLogger::kEnabledKey, true);
        makeDetector();
    }

    // Builds a fresh detector and binds all four callbacks again; the browser test calls it a
    // second time after changing a preference.
    void makeDetector()
    {
        detector = std::make_unique<MeetingDetector>(
            runtime, preferences,
            MeetingSignalSources{camera, microphone, processes, screenShare, calendar, browserTabs},
            [this](const QString &token) {
                // The first call with a token returns true and stores it; a repeat of that token
                // returns false, so a given event is suggested at most once.
                if (token == walkingLatch)
                    return false;
                walkingLatch = token;
                return true;
            },
            &logger);
        detector->onMeetingStarted = [this] { ++started; };
        detector->onMeetingEnded = [this](int minutes) { ended.push_back(minutes); };
        detector->onPostMeetingBreakReady = [this](int minutes) { postMeetingBreaks.push_back(minutes); };
        detector->onWalkingMeetingSuggestion = [this](const QString &title) { walkingSuggestions << title; };
    }

    double elapsed() const { return runtime.now() - kStart; }

    // Advances one second at a time until the detector confirms `inMeeting`,
    // for at most `limit` seconds; returns the seconds waited or -1.
    double secondsUntilConfirmed(bool inMeeting, double limit)
    {
        // Checks before advancing, so a state already reached returns 0; with limit 15 it checks
        // up to 16 times and advances at most 15 seconds before giving up with -1.
        for (int s = 0; s <= limit; ++s) {
            if (detector->confirmedInMeeting() == inMeeting)
                return s;
            runtime.advance(1);
        }
        return -1;
    }

    // Re-reads the whole log on each call and skips the empty piece after the final newline. A
    // line that fails to parse gives an empty object whose event is empty, so it matches only an
    // empty prefix.
    std::vector<LoggedEvent> events(const QString &prefix = QStringLiteral("meeting.")) const
    {
        std::vector<LoggedEvent> result;
        for (const QByteArray &line : readFile(logger.logFilePath()).split('\n')) {
            if (line.isEmpty())
                continue;
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            const QString event = object.value(QStringLiteral("event")).toString();
            if (event.startsWith(prefix))
                result.push_back({event, object});
        }
        return result;
    }
    std::vector<LoggedEvent> eventsNamed(const QString &name) const
    {
        std::vector<LoggedEvent> result;
        // The name doubles as the prefix to narrow the scan, then only exact matches are kept, so
        // "meeting.confirmed" would not pick up "meeting.confirmed_started".
        for (const LoggedEvent &e : events(name))
            if (e.event == name)
                result.push_back(e);
        return result;
    }

    // A meeting confirmed by the camera, `minutes` long from first sight.
    void holdCameraMeeting(double seconds)
    {
        // Returns with the camera off but the meeting still confirmed; callers then advance 125
        // seconds, past the 120-second end wait the other tests show.
        cameraSensor.set(true);
        runtime.advance(seconds);
        cameraSensor.set(false);
    }
};

TEST_F(MeetingDetectorTest, CameraAloneConfirmsFiveToTenSecondsLaterWithTheStartOfFirstSight)
{
    detector->start();
    // Seven seconds puts first sight between two 5-second updates, which is why 5 to 10 seconds of
    // wait are accepted below.
    runtime.advance(7); // between two updates
    const double firstSight = runtime.now();
    cameraSensor.set(true);
    EXPECT_TRUE(detector->currentState().cameraActive);
    EXPECT_FALSE(detector->confirmedInMeeting());

    const double waited = secondsUntilConfirmed(true, 15);
    EXPECT_GE(waited, 5);
    EXPECT_LE(waited, 10);
    EXPECT_EQ(started, 1);
    // The start time is first sight, not the moment of confirmation.
    EXPECT_EQ(detector->meetingStartTime(), firstSight);

    const auto confirmed = eventsNamed(QStringLiteral("meeting.confirmed_started"));
    ASSERT_EQ(confirmed.size(), 1u);
    // Logged properties are strings ("true", "59"), hence toString() and string comparisons.
    EXPECT_EQ(confirmed[0].properties.value(QStringLiteral("camera_active")).toString(), QStringLiteral("true"));
    EXPECT_EQ(confirmed[0].properties.value(QStringLiteral("confirmed_in_meeting")).toString(), QStringLiteral("true"));
    EXPECT_EQ(confirmed[0].properties.value(QStringLiteral("detection_summary")).toString(),
              QStringLiteral("Detected via camera"));
}

TEST_F(MeetingDetectorTest, ACameraWithoutEventsIsSeenAtTheNextPoll)
{
    // With hints off, set() does not call the change hint, so the camera is seen only when the
    // monitor next probes it.
    cameraSensor.hints = false;
    detector->start();
    runtime.advance(1);
    cameraSensor.set(true);
    // Camera on at 1 s is seen at the 3 s poll, so the start time below is kStart + 3, not kStart
    // + 1.
    runtime.advance(2); // the 3-second poll
    EXPECT_TRUE(detector->currentState().cameraActive);
    // Seen but not yet confirmed, so there is no start time yet.
    EXPECT_EQ(detector->meetingStartTime(), std::nullopt);
    runtime.advance(10);
    EXPECT_EQ(detector->meetingStartTime(), kStart + 3);
}

TEST_F(MeetingDetectorTest, MicrophoneForFourSecondsConfirmsNothing)
{
    detector->start();
    runtime.advance(6);
    micSensor.set(true);
    runtime.advance(4);
    micSensor.set(false);
    runtime.advance(300);
    EXPECT_FALSE(detector->confirmedInMeeting());
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(ended.empty());
    // Both changes were seen and logged, nothing more.
    EXPECT_EQ(eventsNamed(QStringLiteral("meeting.signal_changed")).size(), 2u);
}

// One row of the fusion table: which signals are on and whether they should confirm a meeting;
// name becomes the test-name suffix.
struct FusionCase {
    const char *name;
    bool camera, mic, app, calendarEvent, tab, fullscreen, sharing;
    bool meeting;
};

class MeetingFusionTest : public MeetingDetectorTest, public ::testing::WithParamInterface<FusionCase> {};

TEST_P(MeetingFusionTest, SignalsConfirmAMeetingOnlyWhenTheyWeighEnough)
{
    const FusionCase &c = GetParam();
    cameraSensor.reading = c.camera ? SensorReading::yes : SensorReading::no;
    micSensor.reading = c.mic ? SensorReading::yes : SensorReading::no;
    // A running "zoom" process is what ProcessMonitor counts as a meeting app here.
    if (c.app)
        processList.add(QStringLiteral("zoom"));
    calendar.current = c.calendarEvent;
    browserTabs.result = {c.tab, std::nullopt};
    fullscreen.reading = c.fullscreen ? SensorReading::yes : SensorReading::no;
    // Screen sharing is simulated by an "obs" process writing files ending in "mkv", seen through
    // the shared process list.
    if (c.sharing)
        processList.add(QStringLiteral("obs"), {}, {QStringLiteral("mkv")}); // recording

    detector->start();
    // Sixty seconds is well past the 5 to 10 seconds a single strong signal needs.
    runtime.advance(60);
    EXPECT_EQ(detector->confirmedInMeeting(), c.meeting);
    EXPECT_EQ(started, c.meeting ? 1 : 0);
    // Sharing alone suppresses overlays, but full screen does so only with a confirmed meeting; in
    // fullscreenAndSharingWeighNothing overlays are suppressed while no meeting is confirmed.
    EXPECT_EQ(detector->currentState().suppressOverlays(), c.sharing || (c.fullscreen && c.meeting));
}

// Camera, microphone or browser tab each confirm alone; calendar or meeting app alone do not, but
// together they do; full screen and sharing add no weight.
INSTANTIATE_TEST_SUITE_P(
    Signals, MeetingFusionTest,
    ::testing::Values(FusionCase{"cameraAlone", true, false, false, false, false, false, false, true},
                      FusionCase{"microphoneAlone", false, true, false, false, false, false, false, true},
                      FusionCase{"calendarAlone", false, false, false, true, false, false, false, false},
                      FusionCase{"meetingAppAlone", false, false, true, false, false, false, false, false},
                      FusionCase{"calendarWithMeetingApp", false, false, true, true, false, false, false, true},
                      FusionCase{"browserTabAlone", false, false, false, false, true, false, false, true},
                      FusionCase{"fullscreenAndSharingWeighNothing", false, false, false, false, false, true, true,
                                 false},
                      FusionCase{"presentingInACall", false, true, true, false, false, true, false, true}),
    [](const ::testing::TestParamInfo<FusionCase> &caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(MeetingDetectorTest, ADipOfHundredSecondsKeepsTheMeetingAndTheEndTimerRestartsAtTheNextDrop)
{
    detector->start();
    cameraSensor.set(true);
    runtime.advance(600);
    ASSERT_TRUE(detector->confirmedInMeeting());

    cameraSensor.set(false);
    // A 100-second gap is shorter than the 120-second end wait, so the meeting survives it.
    runtime.advance(100);
    cameraSensor.set(true);
    runtime.advance(30);
    EXPECT_TRUE(detector->confirmedInMeeting());

    cameraSensor.set(false);
    // One second short of the 120-second wait that restarted at this second drop.
    runtime.advance(119);
    EXPECT_TRUE(detector->confirmedInMeeting()) << "ended too early, at " << elapsed();
    const double waited = secondsUntilConfirmed(false, 10);
    EXPECT_GE(waited, 1);
    EXPECT_LE(waited, 6);
    EXPECT_EQ(started, 1);
    ASSERT_EQ(ended.size(), 1u);
    // 850 seconds truncates to 14 minutes; leaving out the 120-second wait would give 730 s, or
    // 12, so the reported span runs to the end's confirmation.
    EXPECT_EQ(ended[0], (600 + 100 + 30 + 120) / 60);
}

TEST_F(MeetingDetectorTest, AnEndReportsWholeMinutesAndOffersABreakNinetySecondsLater)
{
    detector->start();
    // The end is confirmed at the first 5-second update 120 seconds after the
    // camera goes off: here 3595 s (59.9 minutes) after first sight.
    cameraSensor.set(true);
    // 3474 s on plus the 121 s wait below is 3595 s, or 59.92 minutes, which is reported as 59
    // (truncated, not rounded to 60).
    runtime.advance(3474);
    cameraSensor.set(false);
    ASSERT_EQ(secondsUntilConfirmed(false, 130), 121);
    ASSERT_NEAR(elapsed() / 60, 59.9, 0.05);
    ASSERT_EQ(ended, std::vector<int>{59});
    EXPECT_EQ(detector->lastMeetingDurationMinutes(), 59);
    EXPECT_EQ(detector->meetingStartTime(), std::nullopt);

    // The break is due 90 seconds after the end: nothing at 89, then at 90 it fires with the same
    // 59 minutes.
    runtime.advance(89);
    EXPECT_TRUE(postMeetingBreaks.empty());
    runtime.advance(1);
    EXPECT_EQ(postMeetingBreaks, std::vector<int>{59});

    const auto endedLog = eventsNamed(QStringLiteral("meeting.confirmed_ended"));
    ASSERT_EQ(endedLog.size(), 1u);
    EXPECT_EQ(endedLog[0].properties.value(QStringLiteral("meeting_duration_minutes")).toString(), QStringLiteral("59"));
    EXPECT_EQ(endedLog[0].properties.value(QStringLiteral("confirmed_in_meeting")).toString(), QStringLiteral("false"));
    const auto fired = eventsNamed(QStringLiteral("meeting.post_break_fired"));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].properties.value(QStringLiteral("delay_seconds")).toString(), QStringLiteral("90"));
    EXPECT_EQ(fired[0].properties.value(QStringLiteral("meeting_duration_minutes")).toString(), QStringLiteral("59"));
}

TEST_F(MeetingDetectorTest, TwoEndsWithinNinetySecondsFireOnePostMeetingBreak)
{
    detector->start();
    holdCameraMeeting(10 * 60);
    // 125 seconds covers the 120-second end wait plus update phase.
    runtime.advance(125);
    ASSERT_EQ(ended.size(), 1u);
    runtime.advance(20);
    // A short second meeting that is confirmed and ends before the first
    // break would have come.
    micSensor.set(true);
    // Ten seconds of microphone confirms a meeting here, while four seconds confirmed nothing in
    // an earlier test.
    runtime.advance(10);
    ASSERT_TRUE(detector->confirmedInMeeting());
    micSensor.set(false);
    runtime.advance(125);
    ASSERT_EQ(ended.size(), 2u);
    runtime.advance(600);
    // Only one break fires, and it carries the second meeting's minutes, so the second end takes
    // the place of the first pending break.
    EXPECT_EQ(postMeetingBreaks, std::vector<int>{ended[1]});
    EXPECT_EQ(eventsNamed(QStringLiteral("meeting.post_break_fired")).size(), 1u);
}

TEST_F(MeetingDetectorTest, PostMeetingBreakIsWithheldDuringACalendarEventOrANewMeeting)
{
    detector->start();
    holdCameraMeeting(30 * 60);
    runtime.advance(125);
    ASSERT_EQ(ended.size(), 1u);
    // The calendar is checked when the break comes due: an active event withholds it and logs the
    // reason.
    calendar.current = true; // the next meeting on the calendar is on
    runtime.advance(90);
    EXPECT_TRUE(postMeetingBreaks.empty());
    const auto suppressed = eventsNamed(QStringLiteral("meeting.post_break_suppressed"));
    ASSERT_EQ(suppressed.size(), 1u);
    EXPECT_EQ(suppressed[0].properties.value(QStringLiteral("reason")).toString(),
              QStringLiteral("calendar_event_active"));

    calendar.current = false;
    holdCameraMeeting(30 * 60);
    runtime.advance(125);
    ASSERT_EQ(ended.size(), 2u);
    runtime.advance(30);
    // A new meeting starts 30 seconds after the end, inside the 90-second wait, and no break fires
    // even 600 seconds later.
    cameraSensor.set(true); // straight into another call
    runtime.advance(600);
    EXPECT_TRUE(postMeetingBreaks.empty());
    // The count covers both halves of the test, so neither withheld break was logged as fired.
    EXPECT_EQ(eventsNamed(QStringLiteral("meeting.post_break_fired")).size(), 0u);
}

TEST_F(MeetingDetectorTest, StopDuringTheWaitFiresNoPostMeetingBreakAndKeepsTheState)
{
    detector->start();
    holdCameraMeeting(20 * 60);
    runtime.advance(125);
    ASSERT_EQ(ended.size(), 1u);
    runtime.advance(45);
    detector->stop();
    // stop() also stops both device monitors.
    EXPECT_FALSE(camera.isMonitoring());
    EXPECT_FALSE(microphone.isMonitoring());
    runtime.advance(3600);
    EXPECT_TRUE(postMeetingBreaks.empty());
    EXPECT_EQ(detector->lastMeetingDurationMinutes(), ended[0]);
    // No timers stay queued in the runtime after stop(), so the pending break cannot fire later.
    EXPECT_EQ(runtime.pendingJobCount(), 0u);
}

TEST_F(MeetingDetectorTest, UnknownReadingsNeitherEndNorStartAMeeting)
{
    detector->start();
    micSensor.set(true);
    runtime.advance(60);
    ASSERT_TRUE(detector->confirmedInMeeting());
    // The sound server goes away in the middle of the call.
    micSensor.set(SensorReading::unknown);
    // Half an hour of unknown readings neither ends the meeting nor starts its end wait.
    runtime.advance(30 * 60);
    EXPECT_TRUE(detector->confirmedInMeeting());
    EXPECT_EQ(detector->sensorReport().microphone, SensorReading::unknown);
    micSensor.set(false);
    // Only an explicit "no" starts the 120-second end wait; 130 seconds covers it.
    runtime.advance(130);
    EXPECT_FALSE(detector->confirmedInMeeting());

    // A full-screen probe that cannot tell never reads as full screen.
    fullscreen.reading = SensorReading::unknown;
    runtime.advance(10);
    EXPECT_FALSE(detector->currentState().fullscreenActive);
}

TEST_F(MeetingDetectorTest, AClockSetBackDoesNotHoldAMeetingOpen)
{
    detector->start();
    holdCameraMeeting(15 * 60);
    runtime.advance(30);
    // The wall clock jumps back an hour after the camera has been off for 30 s; the end still
    // comes by 125 s, while 900 + 125 − 3600 s of wall-clock span is reported as 0 minutes.
    runtime.jumpWallClock(-3600);
    runtime.advance(95);
    EXPECT_FALSE(detector->confirmedInMeeting());
    EXPECT_EQ(ended, std::vector<int>{0}) << "a negative span counts as no minutes";
}

TEST_F(MeetingDetectorTest, CalendarLoopKeepsTheUpcomingMeetingAndClearsItDuringAMeeting)
{
    calendar.next = UpcomingMeeting{kStart + 20 * 60, QStringLiteral("Design review")};
    detector->start();
    // start() asks the calendar at once, with a look-ahead window of 1800 seconds.
    EXPECT_EQ(detector->upcomingMeeting(), calendar.next);
    EXPECT_EQ(calendar.lastWindow, 1800.0);

    cameraSensor.set(true);
    runtime.advance(60);
    ASSERT_TRUE(detector->confirmedInMeeting());
    // A confirmed meeting clears the upcoming meeting.
    EXPECT_EQ(detector->upcomingMeeting(), std::nullopt);

    cameraSensor.set(false);
    // 180 seconds covers the end wait and the next calendar pass, which brings the upcoming
    // meeting back.
    runtime.advance(180);
    EXPECT_EQ(detector->upcomingMeeting(), calendar.next);
}

// A calendar read in the background knows nothing at start-up: what it
// learns later is taken at once rather than at the next minute's pass.
TEST_F(MeetingDetectorTest, WhatTheCalendarLearnsInTheBackgroundCountsAtOnce)
{
    detector->start();
    EXPECT_EQ(detector->upcomingMeeting(), std::nullopt);
    // start() registers a change callback on the calendar source.
    ASSERT_TRUE(calendar.onChanged);
    calendar.next = UpcomingMeeting{kStart + 20 * 60, QStringLiteral("Design review")};
    calendar.onChanged();
    EXPECT_EQ(detector->upcomingMeeting(), calendar.next);

    // Not during a meeting, nor once stopped.
    cameraSensor.set(true);
    runtime.advance(10);
    ASSERT_TRUE(detector->confirmedInMeeting());
    // After another minute in the meeting the upcoming meeting is cleared, and a calendar change
    // then does not bring it back.
    runtime.advance(60);
    EXPECT_EQ(detector->upcomingMeeting(), std::nullopt);
    calendar.onChanged();
    EXPECT_EQ(detector->upcomingMeeting(), std::nullopt);
    detector->stop();
    // After stop() the registered callback is empty.
    EXPECT_FALSE(calendar.onChanged);
}

TEST_F(MeetingDetectorTest, AQualifyingWalkingMeetingIsSuggestedOnce)
{
    calendar.walking = WalkingMeetingCheck{QStringLiteral("evt-1@1741356480"), QStringLiteral("1:1 with Sam"), 2, 30, true};
    detector->start();
    // Two walking checks run in the first minute with the same event: the first is accepted by the
    // latch and suggested, the second is refused by it yet still logged as qualifying.
    runtime.advance(60);
    EXPECT_EQ(walkingSuggestions, QStringList{QStringLiteral("1:1 with Sam")});

    const auto checks = eventsNamed(QStringLiteral("meeting.walking_check"));
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0].properties.value(QStringLiteral("suggested")).toString(), QStringLiteral("true"));
    EXPECT_EQ(checks[1].properties.value(QStringLiteral("suggested")).toString(), QStringLiteral("false"));
    EXPECT_EQ(checks[1].properties.value(QStringLiteral("attendee_count")).toString(), QStringLiteral("2"));
    EXPECT_EQ(checks[1].properties.value(QStringLiteral("duration_minutes")).toString(), QStringLiteral("30"));
    EXPECT_EQ(checks[1].properties.value(QStringLiteral("qualifies")).toString(), QStringLiteral("true"));

    // A meeting that does not qualify is logged but never claims the latch.
    calendar.walking = WalkingMeetingCheck{QStringLiteral("evt-2@1741356800"), QStringLiteral("All hands"), 40, 60, false};
    runtime.advance(60);
    EXPECT_EQ(walkingSuggestions.size(), 1);
    EXPECT_EQ(walkingLatch, QStringLiteral("evt-1@1741356480"));
}

TEST_F(MeetingDetectorTest, BrowserDetectionFollowsThePreferenceAndTheHostingBrowserIsSustained)
{
    preferences.setBool(MeetingDetector::kDetectBrowserMeetingsKey, false);
    makeDetector();
    EXPECT_FALSE(detector->detectBrowserMeetingsEnabled());
    browserTabs.result = {true, QStringLiteral("org.mozilla.firefox")};
    detector->start();
    runtime.advance(30);
    EXPECT_FALSE(detector->confirmedInMeeting());
    // With browser detection off, the tab probe is never asked.
    EXPECT_EQ(browserTabs.asks, 0);

    detector->setDetectBrowserMeetings(true);
    // Turning detection on resets the probe's permission cache once.
    EXPECT_EQ(browserTabs.resets, 1);
    runtime.advance(15);
    ASSERT_TRUE(detector->confirmedInMeeting());
    runtime.advance(5);
    // During a confirmed browser meeting the probe scans all tabs and is passed the hosting
    // browser's identifier from the last result.
    EXPECT_TRUE(browserTabs.lastScanAllTabs);
    EXPECT_EQ(browserTabs.lastSustainHost, QStringLiteral("org.mozilla.firefox"));

    // The user switches to an editor: the tab is still found via the host.
    browserTabs.result = {false, std::nullopt};
    // With no meeting tab reported, the end is confirmed within 125 seconds, after which scanning
    // all tabs and the sustain host are dropped.
    runtime.advance(125);
    EXPECT_FALSE(detector->confirmedInMeeting());
    runtime.advance(5);
    EXPECT_FALSE(browserTabs.lastScanAllTabs);
    EXPECT_EQ(browserTabs.lastSustainHost, std::nullopt);
}

TEST_F(MeetingDetectorTest, StartTwiceKeepsOneSetOfLoops)
{
    detector->start();
    const std::size_t jobs = runtime.pendingJobCount();
    detector->start();
    // A second start() queues no more jobs than the first.
    EXPECT_EQ(runtime.pendingJobCount(), jobs);
    cameraSensor.set(true);
    runtime.advance(20);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(eventsNamed(QStringLiteral("meeting.confirmed_started")).size(), 1u);
}

} // namespace
