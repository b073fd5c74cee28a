// How sleep, screen lock, meetings and quiet hours reach the break engine
// and the eye-break cadence.

#include "AppCoreParts.h"

#include "app/core/SessionWiring.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace stirwell;
using namespace stirwell::test;
using S = BreakState;

namespace {

// One trigger per instance: begin and end call a matching pair of SessionWiring methods, and a
// QuietHours case with an empty reason set stands for a trigger that must leave the engine
// counting.
struct WiringCase {
    const char *name;
    std::function<void(SessionWiring &)> begin;
    std::function<void(SessionWiring &)> end;
    std::set<PauseReason> reasons; // while it lasts
    QStringList micro;             // what the eye-break cadence was told, begin and end
};

class SessionWiringReactions : public ::testing::TestWithParam<WiringCase> {};

// The engine runs 600 s first so it is counting before the trigger, and 120 s pass during the
// pause, so the test covers resuming from a pause that has lasted a while and not only an
// immediate toggle.
TEST_P(SessionWiringReactions, PauseAndResumeTheRightParts)
{
    const WiringCase &c = GetParam();
    AppCoreParts parts;
    QStringList micro;
    // wiring is declared after micro, so it is destroyed first and the hooks' captured reference
    // to micro stays valid for as long as wiring can call them.
    SessionWiring wiring;
    wiring.setScheduler(&parts.scheduler);
    wiring.pauseMicroBreaks = [&micro] { micro << QStringLiteral("pause"); };
    wiring.resumeMicroBreaks = [&micro] { micro << QStringLiteral("resume"); };
    parts.scheduler.start();
    parts.advance(600);

    c.begin(wiring);
    EXPECT_EQ(parts.scheduler.pauseReasons(), c.reasons);
    // A non-empty reason set must pause the engine; an empty one, as with quiet hours, must leave
    // it counting.
    EXPECT_EQ(parts.scheduler.state(), c.reasons.empty() ? S::counting : S::paused);
    parts.advance(120);
    c.end(wiring);
    EXPECT_TRUE(parts.scheduler.pauseReasons().empty());
    EXPECT_EQ(parts.scheduler.state(), S::counting);
    // micro is compared over the whole run, so both the calls and their order count: a meeting
    // case expects no hook call at all.
    EXPECT_EQ(micro, c.micro);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, SessionWiringReactions,
    ::testing::Values(
        WiringCase{"Sleep", [](SessionWiring &w) { w.machineWillSleep(); },
                   [](SessionWiring &w) { w.machineDidWake(); }, {PauseReason::systemSleep}, {"pause", "resume"}},
        WiringCase{"ScreenLock", [](SessionWiring &w) { w.screensLocked(); },
                   [](SessionWiring &w) { w.screensUnlocked(); }, {PauseReason::screenLock}, {"pause", "resume"}},
        // Meetings reach the eye breaks through the engine's state only.
        WiringCase{"Meeting", [](SessionWiring &w) { w.meetingStarted(); },
                   [](SessionWiring &w) { w.meetingEnded(40); }, {PauseReason::meeting}, {}},
        // Quiet hours reach the engine by its own check; here only the
        // eye-break cadence is told.
        WiringCase{"QuietHours", [](SessionWiring &w) { w.quietHoursChanged(true); },
                   [](SessionWiring &w) { w.quietHoursChanged(false); }, {}, {"pause", "resume"}}),
    [](const auto &param) { return std::string(param.param.name); });

// After 300 s of counting and a 45-minute meeting, ending the meeting and reporting the
// post-meeting break must leave the engine nudging for a 180 s exercise snack, not counting again.
TEST(SessionWiring, AMeetingEndsWithTheBreakItEarned)
{
    AppCoreParts parts;
    SessionWiring wiring;
    wiring.setScheduler(&parts.scheduler);
    parts.scheduler.start();
    parts.advance(300);
    wiring.meetingStarted();
    parts.advance(45 * 60);
    wiring.meetingEnded(45);
    wiring.postMeetingBreakReady(45);
    EXPECT_EQ(parts.scheduler.state(), S::nudge);
    EXPECT_EQ(parts.scheduler.currentBreakType(), BreakType::exerciseSnack);
    EXPECT_EQ(parts.scheduler.breakDurationSeconds(), 180);
}

// The hooks must fire both before any scheduler is set and after the one that was set has been
// destroyed; the meeting calls and postMeetingBreakReady add nothing to micro in either phase.
TEST(SessionWiring, WithoutTheEngineTheEyeBreaksAreStillTold)
{
    QStringList micro;
    SessionWiring wiring;
    wiring.pauseMicroBreaks = [&micro] { micro << QStringLiteral("pause"); };
    wiring.resumeMicroBreaks = [&micro] { micro << QStringLiteral("resume"); };
    // Before the setup has set the engine.
    wiring.machineWillSleep();
    wiring.meetingStarted();
    wiring.postMeetingBreakReady(60);
    // After the engine is gone.
    {
        // parts lives only inside this block, so every call after it runs with wiring still
        // holding the scheduler it was given here.
        AppCoreParts parts;
        wiring.setScheduler(&parts.scheduler);
    }
    wiring.machineDidWake();
    wiring.screensLocked();
    wiring.screensUnlocked();
    wiring.meetingEnded(30);
    // Sleep and wake give the first pause and resume, and lock and unlock give the second.
    EXPECT_EQ(micro, (QStringList{"pause", "resume", "pause", "resume"}));
}

// The hooks are never assigned, and calling an empty std::function throws std::bad_function_call,
// so lock, quiet hours and unlock must reach the engine without calling them; the quiet-hours
// change must not keep the engine paused after the unlock.
TEST(SessionWiring, EmptyEyeBreakHooksAreSkipped)
{
    AppCoreParts parts;
    SessionWiring wiring;
    wiring.setScheduler(&parts.scheduler);
    wiring.screensLocked();
    wiring.quietHoursChanged(true);
    EXPECT_EQ(parts.scheduler.state(), S::paused);
    wiring.screensUnlocked();
    EXPECT_EQ(parts.scheduler.state(), S::counting);
}

} // namespace
