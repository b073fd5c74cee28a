// What the application does with the eye-break cadence: how a nudge is
// presented, how the break engine's state and the session pause and resume
// it, and how the stored settings reach it.

#include "AppCoreParts.h"

#include "app/core/MicroBreakRouter.h"
#include "app/core/SessionWiring.h"
#include "app/core/StartupSettings.h"
#include "features/microbreak/MicroBreakAlertStyle.h"
#include "features/microbreak/MicroBreakVM.h"
#include "services/habits/StreakTracker.h"

#include "support/QtPrinters.h"
#include "support/TempXdg.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace stirwell;
using namespace stirwell::test;
using S = BreakState;

namespace {

Exercise farAway()
{
    Exercise e;
    e.name = QStringLiteral("Far Away");
    e.instruction = QStringLiteral("Look out of the window");
    e.duration = 20;
    e.category = ExerciseCategory::eyes;
    return e;
}

// The engine's parts with an eye-break cadence and its router; what the
// router did is logged with the state of the engine at the time. The
// panel flag and the tray's dot are kept as the application keeps them.
class EyeBreakRig {
public:
    EyeBreakRig()
    {
        ExerciseDatabase catalog;
        catalog.micro = {farAway()};
        vm = std::make_unique<MicroBreakVM>(parts.runtime, ExerciseProvider(catalog, [](int) { return 0; }),
                                            parts.analytics, nullptr);
        router = std::make_unique<MicroBreakRouter>(
            parts.runtime, *vm, parts.preferences,
            MicroBreakRouter::Actions{.presenting = [this] { return presenting; },
                                      .setMenuBarNudging = [this](bool on) { dot = on; },
                                      .showPanel =
                                          [this] {
                                              panel = true;
                                              log << QStringLiteral("panel");
                                          },
                                      .hidePanel = [this] { panel = false; },
                                      .sendNudgeNotification = [this] { log << QStringLiteral("notification"); }});
        router->followScheduler(parts.scheduler);
        router->attach(wiring);
        router->recordCompletionsIn(parts.habits.streakTracker());
        wiring.setScheduler(&parts.scheduler);
    }

    // The stored settings, then the engine and the cadence, as at launch.
    void launch() { applyStoredSettingsAndStart(parts.preferences, parts.runtime, parts.scheduler, router->startupControl()); }

    AppCoreParts parts;
    SessionWiring wiring;
    std::unique_ptr<MicroBreakVM> vm;
    std::unique_ptr<MicroBreakRouter> router;
    bool presenting = false;
    bool dot = false;
    bool panel = false;
    QStringList log;
};

struct PresentationCase {
    const char *name;
    std::optional<QString> style; // stored under "microBreakAlertStyle"
    bool presenting;
    const char *shown;            // "panel" or "notification"
    std::optional<QString> styleAfterwards;
};

class EyeBreakPresentation : public ::testing::TestWithParam<PresentationCase> {};

TEST_P(EyeBreakPresentation, FollowsTheStoredStyleAndThePresentingFlag)
{
    const PresentationCase &c = GetParam();
    EyeBreakRig rig;
    if (c.style)
        rig.parts.preferences.setString(kMicroBreakAlertStyleKey, *c.style);
    rig.parts.preferences.setInt(QStringLiteral("microBreakIntervalMinutes"), 5);
    rig.presenting = c.presenting;
    rig.launch();

    rig.parts.advance(300);
    EXPECT_TRUE(rig.vm->isNudging());
    EXPECT_TRUE(rig.dot);
    EXPECT_EQ(rig.panel, QLatin1String(c.shown) == QLatin1String("panel"));
    EXPECT_EQ(rig.log, QStringList{QLatin1String(c.shown)});
    EXPECT_EQ(rig.parts.preferences.stringValue(kMicroBreakAlertStyleKey), c.styleAfterwards);

    // The nudge runs out: the dot and the panel go.
    rig.parts.advance(20);
    EXPECT_FALSE(rig.vm->isNudging());
    EXPECT_FALSE(rig.dot);
    EXPECT_FALSE(rig.panel);
    EXPECT_EQ(rig.vm->microBreaksCompleted(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, EyeBreakPresentation,
    ::testing::Values(PresentationCase{"Absent", std::nullopt, false, "panel", std::nullopt},
                      PresentationCase{"Floating", QStringLiteral("floating"), false, "panel", QStringLiteral("floating")},
                      PresentationCase{"Notification", QStringLiteral("notification"), false, "notification",
                                       QStringLiteral("notification")},
                      PresentationCase{"FloatingWhilePresenting", QStringLiteral("floating"), true, "notification",
                                       QStringLiteral("floating")},
                      PresentationCase{"UnknownIsRepaired", QStringLiteral("banner"), false, "panel",
                                       QStringLiteral("floating")}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(EyeBreakWiring, TheStyleIsReadAfreshAtEveryNudge)
{
    EyeBreakRig rig;
    rig.parts.preferences.setInt(QStringLiteral("microBreakIntervalMinutes"), 5);
    rig.launch();
    rig.parts.advance(300);
    rig.vm->acknowledge(MicroBreakVM::kManualSource);
    rig.parts.preferences.setString(kMicroBreakAlertStyleKey, QStringLiteral("notification"));
    rig.parts.advance(300);
    rig.vm->dismiss();
    rig.parts.advance(1);
    EXPECT_EQ(rig.log, (QStringList{"panel", "notification"}));
    EXPECT_FALSE(rig.panel);
}

// A main break started while an eye break shows: the eye break goes without
// a report, and the next one comes a full interval after the engine counts
// again.
TEST(EyeBreakWiring, AMainBreakEndsTheEyeBreakSilently)
{
    EyeBreakRig rig;
    rig.parts.preferences.setInt(QStringLiteral("microBreakIntervalMinutes"), 5);
    rig.launch();
    rig.parts.advance(305);
    ASSERT_TRUE(rig.vm->isNudging());
    ASSERT_TRUE(rig.panel);

    rig.parts.scheduler.startBreakTimer();
    // The reaction runs after the change, not inside it.
    EXPECT_TRUE(rig.vm->isNudging());
    rig.parts.runtime.runDue();
    EXPECT_FALSE(rig.vm->isNudging());
    EXPECT_FALSE(rig.dot);
    EXPECT_FALSE(rig.panel);
    EXPECT_TRUE(rig.vm->isPaused());
    EXPECT_EQ(rig.parts.analytics.count(AnalyticsEvent::microBreakCompleted), 0);
    EXPECT_EQ(rig.parts.analytics.count(AnalyticsEvent::microBreakDismissed), 0);

    // No eye break during the break and its completion screen.
    ASSERT_TRUE(rig.parts.advanceUntil(S::counting, 900));
    const double countingAgain = rig.parts.runtime.now();
    EXPECT_EQ(rig.log, QStringList{"panel"});
    EXPECT_FALSE(rig.vm->isPaused());

    while (!rig.vm->isNudging() && rig.parts.runtime.now() < countingAgain + 400)
        rig.parts.advance(1);
    EXPECT_EQ(rig.parts.runtime.now() - countingAgain, 300);
}

// Every finished eye break, done with the button or run to its end, is in
// today's record as soon as it finishes (a record it starts takes the
// engine's mode); one dismissed or cut short by a main break is not. The
// next completed main break uploads the day's count with its figures.
TEST(EyeBreakWiring, FinishedEyeBreaksAreRecordedAndUploaded)
{
    EyeBreakRig rig;
    rig.parts.preferences.setInt(QStringLiteral("microBreakIntervalMinutes"), 5);
    rig.parts.scheduler.configure(CommitmentMode::gentle);
    rig.launch();
    StreakTracker &tracker = rig.parts.habits.streakTracker();
    const QString today = QStringLiteral("2025-03-10");
    const auto recorded = [&] { return tracker.records().value(today).microBreaksCompleted; };

    struct Step {
        const char *name;
        std::function<void(EyeBreakRig &)> end; // ends the running eye break
        int recordedAfter;
    };
    const Step steps[] = {
        {"Done", [](EyeBreakRig &r) { r.vm->acknowledge(MicroBreakVM::kManualSource); }, 1},
        {"Dismissed", [](EyeBreakRig &r) { r.vm->dismiss(); }, 1},
        {"RanOut", [](EyeBreakRig &r) { r.parts.advance(MicroBreakVM::kNudgeSeconds); }, 2},
        {"DoneAgain", [](EyeBreakRig &r) { r.vm->acknowledge(MicroBreakVM::kManualSource); }, 3},
        {"MainBreakStarted",
         [](EyeBreakRig &r) {
             r.parts.scheduler.startBreakTimer();
             r.parts.runtime.runDue();
         },
         3},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        rig.parts.advance(300);
        ASSERT_TRUE(rig.vm->isNudging());
        step.end(rig);
        EXPECT_FALSE(rig.vm->isNudging());
        EXPECT_EQ(recorded(), step.recordedAfter);
        // Written through, not only held in memory.
        const std::optional<DailyRecordMap> saved = decodeDailyRecords(readFile(tracker.filePath()));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->value(today).microBreaksCompleted, step.recordedAfter);
    }
    EXPECT_EQ(tracker.records().value(today).mode, CommitmentMode::gentle);
    EXPECT_TRUE(rig.parts.dashboard.uploads.empty());

    ASSERT_TRUE(rig.parts.advanceUntil(S::counting, 900));
    ASSERT_EQ(rig.parts.dashboard.uploads.size(), 1u);
    const DailyRecord &uploaded = rig.parts.dashboard.uploads.back();
    EXPECT_EQ(uploaded.sessionsCompleted, 1);
    EXPECT_EQ(uploaded.microBreaksCompleted, 3);
    EXPECT_EQ(rig.parts.dashboard.lastMicroBreaks, 3);
}

// Where the engine's state leaves the eye breaks once the change has been
// handled.
TEST(EyeBreakWiring, EyeBreaksRunOnlyWhileTheEngineCounts)
{
    EyeBreakRig rig;
    rig.launch();
    struct Step {
        const char *name;
        std::function<void(EyeBreakRig &)> act;
        BreakState state;
        bool paused;
    };
    const Step steps[] = {
        {"Meeting", [](EyeBreakRig &r) { r.wiring.meetingStarted(); }, S::paused, true},
        {"MeetingOver", [](EyeBreakRig &r) { r.wiring.meetingEnded(30); }, S::counting, false},
        {"Due", [](EyeBreakRig &r) { ASSERT_TRUE(r.parts.advanceUntil(S::due)); }, S::due, true},
        {"Nudge", [](EyeBreakRig &r) { ASSERT_TRUE(r.parts.advanceUntil(S::nudge, 200)); }, S::nudge, true},
        {"Snoozed", [](EyeBreakRig &r) { r.parts.scheduler.snooze(); }, S::counting, false},
        {"Locked", [](EyeBreakRig &r) { r.wiring.screensLocked(); }, S::paused, true},
        {"Unlocked", [](EyeBreakRig &r) { r.wiring.screensUnlocked(); }, S::counting, false},
        {"QuietHours", [](EyeBreakRig &r) { r.wiring.quietHoursChanged(true); }, S::counting, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act(rig);
        rig.parts.runtime.runDue();
        EXPECT_EQ(rig.parts.scheduler.state(), step.state);
        EXPECT_EQ(rig.vm->isPaused(), step.paused);
        EXPECT_EQ(rig.vm->isCounting(), !step.paused);
    }
}

TEST(EyeBreakWiring, LockAndUnlockRestartTheInterval)
{
    EyeBreakRig rig;
    rig.launch();
    rig.parts.advance(15 * 60);
    rig.wiring.screensLocked();
    rig.parts.advance(30 * 60);
    rig.wiring.screensUnlocked();
    const double unlocked = rig.parts.runtime.now();
    while (!rig.vm->isNudging() && rig.parts.runtime.now() < unlocked + 3600)
        rig.parts.advance(1);
    EXPECT_EQ(rig.parts.runtime.now() - unlocked, 20 * 60);
}

TEST(EyeBreakWiring, StoredSettingsReachTheCadence)
{
    EyeBreakRig rig;
    rig.parts.preferences.setBool(QStringLiteral("enableMicroBreaks"), false);
    rig.launch();
    EXPECT_TRUE(rig.vm->hasStarted());
    EXPECT_FALSE(rig.vm->isEnabled());
    EXPECT_FALSE(rig.vm->isCounting());

    // Switched on in the settings: the cadence resumes from now.
    rig.parts.advance(600);
    rig.parts.preferences.setBool(QStringLiteral("enableMicroBreaks"), true);
    EXPECT_TRUE(rig.vm->isEnabled());
    EXPECT_TRUE(rig.vm->isCounting());
    rig.parts.preferences.setInt(QStringLiteral("microBreakIntervalMinutes"), 7);
    EXPECT_EQ(rig.vm->intervalMinutes(), 7);
    rig.parts.advance(7 * 60);
    EXPECT_TRUE(rig.vm->isNudging());

    // Other keys leave it alone.
    rig.parts.preferences.setInt(QStringLiteral("intervalMinutes"), 50);
    EXPECT_TRUE(rig.vm->isNudging());
}

TEST(EyeBreakWiring, AGoneViewModelMakesTheReactionsNoOps)
{
    EyeBreakRig rig;
    rig.launch();
    rig.vm.reset();
    rig.wiring.screensLocked();
    rig.wiring.screensUnlocked();
    rig.parts.preferences.setInt(QStringLiteral("microBreakIntervalMinutes"), 3);
    rig.parts.advance(3600);
    EXPECT_TRUE(rig.log.isEmpty());
}

} // namespace
