// Long and short absences where they used to go wrong: time away during the
// break itself, a night away and the break kinds of the next morning, and the
// emergency bypass inside quiet hours.

#include "EngineHarness.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>

using namespace stirwell;
using namespace stirwell::test;
using S = BreakState;

namespace {

// How the user is away, from the moment `leave` runs until the test goes on.
enum class Away { idle, screenLock, sleepWithEvents, sleepWithoutEvents };

void goAway(EngineHarness &h, Away how, double seconds)
{
    switch (how) {
    case Away::idle:
        h.leave();
        h.runtime.advance(seconds);
        h.typing();
        return;
    case Away::screenLock:
        h.scheduler->pause(PauseReason::screenLock);
        h.runtime.advance(seconds);
        h.scheduler->resume(PauseReason::screenLock);
        return;
    case Away::sleepWithEvents:
        h.scheduler->pause(PauseReason::systemSleep);
        h.runtime.suspend(seconds);
        h.scheduler->resume(PauseReason::systemSleep);
        return;
    case Away::sleepWithoutEvents:
        h.runtime.suspend(seconds); // the next idle poll sees the gap
        return;
    }
}

// Runs the engine until the next break falls due (at most `limit` seconds).
bool runUntilDue(EngineHarness &h, double limit = 6 * 3600)
{
    for (double waited = 0; waited < limit; waited += 1) {
        if (h.scheduler->state() == S::due)
            return true;
        h.runtime.advance(1);
    }
    return false;
}

} // namespace

// Time away during the break -------------------------------------------------------

struct BreakAbsenceCase {
    const char *name;
    Away how;
    double seconds;        // how long the user is away, from 09:11
    const char *completes; // when the break completes
};

class AbsenceDuringTheBreak : public ::testing::TestWithParam<BreakAbsenceCase> {};

// An extended break of ten minutes runs from 09:10 to 09:20; at 09:11 the
// user goes away as the break screen asks. However they are away, the break
// completes and counts: recorded, a snooze given back, the day uploaded.
TEST_P(AbsenceDuringTheBreak, IsTheBreakItself)
{
    const BreakAbsenceCase &c = GetParam();
    EngineHarness h;
    h.scheduler->start();
    h.advanceTo("09:10");
    h.scheduler->triggerPostMeetingBreak(60);
    ASSERT_EQ(h.scheduler->currentBreakType(), BreakType::extended);
    h.scheduler->startBreakTimer();
    ASSERT_EQ(h.scheduler->state(), S::breakActive);
    h.advanceTo("09:11");
    const double expected = h.moment(c.completes);
    std::optional<double> completedAt;
    QObject::connect(h.scheduler.get(), &BreakScheduler::stateChanged, [&](BreakState to, BreakState) {
        if (to == S::completed && !completedAt)
            completedAt = h.runtime.now();
    });

    if (c.how == Away::idle)
        h.leave(); // and stays away until after the break
    else
        goAway(h, c.how, c.seconds);
    h.runtime.advance(40 * 60);
    ASSERT_TRUE(completedAt) << "the break never completed; state " << rawValue(h.scheduler->state()).toStdString();
    EXPECT_EQ(h.clockText(*completedAt), h.clockText(expected));

    EXPECT_EQ(h.history.completedTypes, std::vector<BreakType>{BreakType::extended});
    EXPECT_EQ(h.snoozeBudget.regenerations, 1);
    ASSERT_EQ(h.dashboard.uploads.size(), 1u);
    EXPECT_EQ(h.dashboard.uploads[0].extendedBreaksCompleted, 1);
    EXPECT_EQ(h.analytics.count(AnalyticsEvent::breakCompleted), 1);
    EXPECT_TRUE(h.notifications.naturalBreakMinutes.empty()) << "the break is not a natural break as well";
    EXPECT_EQ(h.lastValue("scheduler.break_type_cadence_satisfied", "source"), "completion");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AbsenceDuringTheBreak,
    ::testing::Values(
        // Idle input for the rest of the break: it runs to its normal end.
        BreakAbsenceCase{"WalksAwayAndStaysAway", Away::idle, 0, "09:20"},
        // Locked for six of the nine minutes left: the break goes on to its
        // normal end.
        BreakAbsenceCase{"LockedForPartOfIt", Away::screenLock, 360, "09:20"},
        BreakAbsenceCase{"AsleepForPartOfIt", Away::sleepWithEvents, 360, "09:20"},
        // Away longer than the break: it completes on return.
        BreakAbsenceCase{"LockedBeyondItsEnd", Away::screenLock, 900, "09:26"},
        BreakAbsenceCase{"LockedBeyondTheCreditCap", Away::screenLock, 1800, "09:41"},
        // The machine slept without telling us: the idle poll's gap shows it
        // at its next poll, 09:26:05.
        BreakAbsenceCase{"AsleepWithoutEventsBeyondItsEnd", Away::sleepWithoutEvents, 900, "09:26:05"}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(AbsenceDuringTheBreak, AShortLockLeavesTheBreakTimeAsItWas)
{
    EngineHarness h;
    h.scheduler->start();
    h.advanceTo("09:10");
    h.scheduler->triggerPostMeetingBreak(60);
    h.scheduler->startBreakTimer();
    h.advanceTo("09:11");
    goAway(h, Away::screenLock, 120); // under the natural-break threshold
    EXPECT_EQ(h.scheduler->state(), S::breakActive);
    EXPECT_EQ(h.scheduler->breakTimeRemaining(), 540);
    EXPECT_TRUE(h.diagnostics("scheduler.resume_break_absence").isEmpty());
}

// A night away ---------------------------------------------------------------------

struct NightCase {
    const char *name;
    Away how;
};

class NightAway : public ::testing::TestWithParam<NightCase> {};

// Launched at 17:00, away from 17:30 until 08:00 the next morning: the first
// break of the morning is an ordinary movement break after a whole interval,
// as after a fresh start, not an extended break owed since the launch.
TEST_P(NightAway, RestartsTheBreakKindCadence)
{
    EngineHarness h(17);
    h.scheduler->start();
    h.advanceTo("17:30");
    const double night = h.moment("08:00") - h.runtime.now();
    goAway(h, GetParam().how, night);
    h.runtime.advance(5); // one idle poll after the return
    EXPECT_EQ(h.lastValue("scheduler.break_type_cadence_restarted", "reason"), "beyond_natural_break_credit_cap");
    EXPECT_EQ(h.scheduler->state(), S::counting);
    EXPECT_NEAR(h.scheduler->timeRemaining(), h.circadian.adjustInterval(h.scheduler->intervalSeconds()), 5);
    ASSERT_TRUE(runUntilDue(h));
    EXPECT_EQ(h.scheduler->currentBreakType(), BreakType::movement);
}

INSTANTIATE_TEST_SUITE_P(Ways, NightAway,
                         ::testing::Values(NightCase{"ScreenLocked", Away::screenLock},
                                           NightCase{"Asleep", Away::sleepWithEvents},
                                           NightCase{"AsleepWithoutEvents", Away::sleepWithoutEvents},
                                           NightCase{"IdleWithoutLocking", Away::idle}),
                         [](const auto &param) { return std::string(param.param.name); });

TEST(NightAway, QuietHoursOverNightRestartTheCadenceToo)
{
    EngineHarness h(17);
    h.scheduler->applyQuietHours({true, 22, 7});
    h.scheduler->start();
    h.advanceTo("07:00"); // the evening's breaks run by themselves, then the night is quiet
    h.runtime.advance(5);
    EXPECT_EQ(h.scheduler->state(), S::counting);
    EXPECT_EQ(h.lastValue("scheduler.break_type_cadence_restarted", "reason"), "beyond_natural_break_credit_cap");
    ASSERT_TRUE(runUntilDue(h));
    EXPECT_EQ(h.scheduler->currentBreakType(), BreakType::movement);
}

class AtTheDesk : public ::testing::TestWithParam<PauseReason> {};

// A long meeting, or a long pause the user asked for, restarts the work
// interval but says nothing of time away: the break kinds owed stay owed.
TEST_P(AtTheDesk, ALongPauseKeepsTheCadence)
{
    EngineHarness h;
    h.scheduler->start();
    h.advanceTo("10:00");
    h.scheduler->pause(GetParam());
    h.advanceTo("11:30");
    h.scheduler->resume(GetParam());
    EXPECT_EQ(h.lastValue("scheduler.resume_reset_without_credit", "reason"), "beyond_natural_break_credit_cap");
    EXPECT_TRUE(h.diagnostics("scheduler.break_type_cadence_restarted").isEmpty());
    ASSERT_TRUE(runUntilDue(h));
    EXPECT_EQ(h.scheduler->currentBreakType(), BreakType::extended) << "owed since 09:00";
}

INSTANTIATE_TEST_SUITE_P(Reasons, AtTheDesk, ::testing::Values(PauseReason::meeting, PauseReason::manual),
                         [](const auto &param) { return rawValue(param.param).toStdString(); });

TEST(NightAway, AnAbsenceWithinTheCapKeepsTheCadence)
{
    EngineHarness h;
    h.scheduler->start();
    h.advanceTo("09:10");
    goAway(h, Away::screenLock, 900);
    EXPECT_EQ(h.scheduler->state(), S::counting);
    EXPECT_TRUE(h.diagnostics("scheduler.break_type_cadence_restarted").isEmpty());
}

// The emergency bypass in quiet hours ---------------------------------------------------

TEST(BypassInQuietHours, EndsThisPauseButNotTheNight)
{
    EngineHarness h(23, 30);
    std::vector<bool> hook;
    h.scheduler->onQuietHoursChanged = [&hook](bool inside) { hook.push_back(inside); };
    h.scheduler->applyQuietHours({true, 22, 7});
    h.scheduler->start();
    ASSERT_TRUE(h.next("23:30", S::paused));
    h.advanceTo("23:40");

    h.scheduler->emergencyBypass(CommitmentMode::normal);
    // What the bypass records stays: one bypass, counted as a skipped break.
    EXPECT_EQ(h.history.todayRecord(CommitmentMode::normal).emergencyBypasses, 1);
    EXPECT_EQ(h.analytics.count(AnalyticsEvent::breakEmergencyBypass), 1);
    // Quiet hours hold the engine again at once.
    EXPECT_EQ(h.scheduler->state(), S::paused);
    EXPECT_EQ(h.scheduler->pauseReasons(), std::set{PauseReason::quietHours});
    EXPECT_EQ(h.runtime.pendingJobCount(), 1u) << "only the quiet-hours check runs";
    h.forgetPendingChanges();
    ASSERT_TRUE(h.quietUntil("06:59:59"));
    ASSERT_TRUE(h.next("07:00", S::counting));
    EXPECT_EQ(hook, (std::vector<bool>{true, false}));
}

TEST(BypassInQuietHours, OutsideTheWindowTheBypassRunsOn)
{
    EngineHarness h(21);
    h.scheduler->applyQuietHours({true, 22, 7});
    h.scheduler->start();
    h.advanceTo("21:50");
    h.scheduler->pause(PauseReason::manual);
    h.scheduler->emergencyBypass(CommitmentMode::normal);
    EXPECT_EQ(h.scheduler->state(), S::counting);
    EXPECT_TRUE(h.scheduler->pauseReasons().empty());
    h.forgetPendingChanges();
    ASSERT_TRUE(h.next("22:00", S::paused)) << "the window's own start still pauses";
}

// Outcomes are announced -------------------------------------------------------------------

TEST(Outcomes, EachRecordedOutcomeIsAnnounced)
{
    EngineHarness h;
    int announced = 0;
    QObject::connect(h.scheduler.get(), &BreakScheduler::outcomeRecorded, [&announced] { ++announced; });
    h.scheduler->start();
    ASSERT_TRUE(h.next("09:45", S::due));
    ASSERT_TRUE(h.next("09:48", S::nudge));
    h.scheduler->snooze();
    EXPECT_EQ(announced, 1);
    ASSERT_TRUE(runUntilDue(h));
    h.advanceTo("10:02");
    h.scheduler->confirmSkip(CommitmentMode::normal);
    EXPECT_EQ(announced, 2);
    h.scheduler->emergencyBypass(CommitmentMode::normal);
    EXPECT_EQ(announced, 3);
    h.advanceTo("10:10");
    h.scheduler->startBreakTimer();
    h.advanceTo("10:14");
    EXPECT_EQ(announced, 4) << "completion";
    h.advanceTo("10:20");
    h.leave();
    h.advanceTo("10:25:05");
    EXPECT_EQ(h.notifications.naturalBreakMinutes.size(), 1u);
    EXPECT_EQ(announced, 5) << "natural break";
}
