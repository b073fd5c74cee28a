// The break overlay's view models on virtual time against the real break
// engine: the session, the skip wait per tier, the exercise rotation, the
// completion text, and the skip panel's rows and decisions.
#include "support/QtPrinters.h"

#include "features/overlay/OverlayVM.h"
#include "features/overlay/SkipChallengeVM.h"
#include "features/overlay/SchedulerOverlayEngine.h"
#include "services/engine/EngineHarness.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace stirwell;
using stirwell::test::EngineHarness;
using stirwell::test::SchedulerOverlayEngine;

namespace {

// Builds a catalog entry whose instruction is derived from its name, so "March" gets "March
// slowly"; the category defaults to legs, which the animation test relies on for its fallback file
// and icon.
Exercise exercise(const QString &name, int seconds, ExerciseCategory category = ExerciseCategory::legs)
{
    Exercise e;
    e.name = name;
    e.instruction = name + QStringLiteral(" slowly");
    e.duration = seconds;
    e.category = category;
    return e;
}

// A catalog whose movement break is exactly "March" (30 s) then "Reach"
// (45 s): the second draw skips the recently used first one.
ExerciseDatabase twoExerciseCatalog()
{
    ExerciseDatabase catalog;
    catalog.movement = {exercise(QStringLiteral("March"), 30), exercise(QStringLiteral("Reach"), 45)};
    return catalog;
}

// Each test gets a fresh harness, a view over that harness's scheduler and preferences, and one
// view model. Members are built in declaration order, so the engine exists before the view and the
// view model take references into it.
class OverlayVMTest : public ::testing::Test {
protected:
    // Both injected functions ignore their argument and return 0, so the sessions this view model
    // prepares come out the same on every run.
    OverlayVMTest()
        : vm(engine.runtime, ExerciseProvider(twoExerciseCatalog(), [](int) { return 0; }), [](int) { return 0; })
    {
    }

    void prepare(int duration = 180) { vm.prepareSession(duration, view); }

    EngineHarness engine;
    SchedulerOverlayEngine view{*engine.scheduler, engine.preferences};
    OverlayVM vm;
};

TEST_F(OverlayVMTest, PreparedSessionCarriesTheEngineFigures)
{
    // Two snoozes used leaves 3, so the snooze budget in force here is 5. With no skips today the
    // tier is tier1 and both skip and snooze are open.
    engine.history.streak = 9;
    engine.snoozeBudget.used = 2;
    prepare(120);

    EXPECT_EQ(vm.breakType(), BreakType::movement);
    EXPECT_EQ(vm.breakTimeRemaining(), 120);
    EXPECT_EQ(vm.streakDays(), 9);
    EXPECT_EQ(vm.snoozesRemaining(), 3);
    EXPECT_EQ(vm.sessionNumber(), 1);
    EXPECT_TRUE(vm.canSkip());
    EXPECT_TRUE(vm.canSnooze());
    EXPECT_EQ(vm.skipTier(), SkipTier::tier1);
    ASSERT_EQ(vm.exercises().size(), 2);
    EXPECT_EQ(vm.currentExercise()->name, QStringLiteral("March"));
}

// The wait before the skip controls appear, per tier.
TEST_F(OverlayVMTest, SkipControlsAppearAfterTheTiersWait)
{
    struct Case {
        int skipsToday;
        SkipTier tier;
        int wait;
    };
    // Each skip already taken today moves the session one tier up, and each tier waits longer: 8,
    // 12, 15 and then 20 seconds.
    const Case cases[] = {{0, SkipTier::tier1, 8}, {1, SkipTier::tier2, 12}, {2, SkipTier::tier3, 15},
                          {3, SkipTier::tier4, 20}};
    for (const Case &c : cases) {
        SCOPED_TRACE(reportedName(c.tier).toStdString());
        engine.skipFriction.skipsToday = c.skipsToday;
        // The runtime keeps its time across cases, so this prepare must restart the wait from the
        // current virtual time.
        prepare();
        EXPECT_EQ(vm.skipTier(), c.tier);
        EXPECT_EQ(vm.skipWaitRemaining(), c.wait);
        EXPECT_FALSE(vm.showSkipControls());
        // Half a second before the end, the remaining wait is reported rounded up. For tier1, 7.5
        // s have passed and the 0.5 s left shows as 1.
        engine.runtime.advance(c.wait - 0.5);
        EXPECT_FALSE(vm.showSkipControls());
        EXPECT_EQ(vm.skipWaitRemaining(), 1);
        engine.runtime.advance(0.5);
        EXPECT_TRUE(vm.showSkipControls());
        EXPECT_EQ(vm.skipWaitRemaining(), 0);
    }
}

TEST_F(OverlayVMTest, NoSkipMeansNoWaitAndNoControls)
{
    engine.skipFriction.skipsToday = 10; // tier 5: skipping is over for today
    prepare();
    EXPECT_FALSE(vm.canSkip());
    EXPECT_FALSE(vm.showSkipControls());
    engine.runtime.advance(60);
    EXPECT_FALSE(vm.showSkipControls());
}

TEST_F(OverlayVMTest, CleanupEndsTheWaitWithoutShowingControls)
{
    prepare();
    engine.runtime.advance(3);
    // Cleanup 3 s into tier1's 8 s wait freezes the countdown. After 30 s more it still reads 8 -
    // 3 = 5, and the controls never appear.
    vm.cleanup();
    engine.runtime.advance(30);
    EXPECT_FALSE(vm.showSkipControls());
    EXPECT_EQ(vm.skipWaitRemaining(), 5);
}

TEST_F(OverlayVMTest, EachExerciseShowsForItsDurationAndTheLastStays)
{
    prepare();
    vm.beginBreakSession();
    // March lasts 30 s: at 29.9 s it is still current, and at exactly 30 s the rotation moves to
    // Reach, the last one, which then stays.
    engine.runtime.advance(29.9);
    EXPECT_EQ(vm.currentExerciseIndex(), 0);
    engine.runtime.advance(0.1);
    EXPECT_EQ(vm.currentExerciseIndex(), 1);
    engine.runtime.advance(600);
    EXPECT_EQ(vm.currentExerciseIndex(), 1);
}

TEST_F(OverlayVMTest, GoingBackGivesTheExerciseItsFullDuration)
{
    prepare();
    vm.beginBreakSession();
    engine.runtime.advance(40); // 10 s into the second
    // Going back to March 10 s into Reach restarts March's whole 30 s rather than resuming
    // leftover time, so the next switch comes 30 s later.
    vm.goToExercise(0);
    EXPECT_EQ(vm.currentExerciseIndex(), 0);
    engine.runtime.advance(29.9);
    EXPECT_EQ(vm.currentExerciseIndex(), 0);
    engine.runtime.advance(0.1);
    EXPECT_EQ(vm.currentExerciseIndex(), 1);
}

TEST_F(OverlayVMTest, OutOfRangeIndexesChangeNothing)
{
    prepare();
    vm.beginBreakSession();
    engine.runtime.advance(10);
    // Both -1 and 2, one past the last of two exercises, are ignored, and March stays current.
    for (int index : {-1, 2}) {
        vm.goToExercise(index);
        EXPECT_EQ(vm.currentExerciseIndex(), 0);
    }
    engine.runtime.advance(20); // the original timing still runs
    EXPECT_EQ(vm.currentExerciseIndex(), 1);
}

TEST_F(OverlayVMTest, ASecondBeginDoesNotRestartTheRotation)
{
    prepare();
    vm.beginBreakSession();
    engine.runtime.advance(20);
    // A second begin 20 s in is ignored. Had it restarted March, the switch would come at 50 s,
    // yet Reach is current at 30 s.
    vm.beginBreakSession();
    engine.runtime.advance(10);
    EXPECT_EQ(vm.currentExerciseIndex(), 1);
}

TEST_F(OverlayVMTest, AnEmptySessionHasNoCurrentExercise)
{
    // With an empty catalog the session has no exercises. Beginning it must leave both the
    // optional current exercise and its map empty rather than reach for an element.
    OverlayVM empty(engine.runtime, ExerciseProvider(ExerciseDatabase{}, [](int) { return 0; }), {});
    empty.prepareSession(180, view);
    empty.beginBreakSession();
    EXPECT_TRUE(empty.exercises().isEmpty());
    EXPECT_FALSE(empty.currentExercise().has_value());
    EXPECT_TRUE(empty.currentExerciseMap().isEmpty());
}

TEST_F(OverlayVMTest, CompletionMessageNamesTheSessionOfTheDay)
{
    engine.history.record = DailyRecord::empty(QStringLiteral("2025-03-10"), CommitmentMode::normal);
    // Two sessions already completed today make this the third, so the heading reads #3: the
    // completed count plus one, named after the prepared break type, movement.
    engine.history.record->sessionsCompleted = 2;
    prepare();
    const QStringList lines = vm.getCompletionMessage().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Movement #3 complete"));
    EXPECT_EQ(lines[1], QStringLiteral("You are someone who moves."));
}

TEST_F(OverlayVMTest, MilestoneCapsuleOnlyOnMilestoneDays)
{
    // Seven and fourteen days are milestones with their own text. Fifteen falls between them and 0
    // has no streak, so both get empty text, and the icon is empty exactly when the text is.
    const std::pair<int, QString> cases[] = {{7, QStringLiteral("1 week streak!")},
                                             {14, QStringLiteral("2 weeks streak!")},
                                             {15, QString()},
                                             {0, QString()}};
    for (const auto &[days, text] : cases) {
        engine.history.streak = days;
        prepare();
        EXPECT_EQ(vm.milestoneText(), text) << days;
        EXPECT_EQ(vm.milestoneIcon().isEmpty(), text.isEmpty()) << days;
    }
}

TEST(OverlayFormat, TimeAndScreens)
{
    // 125.7 s shows as 2:05, so the fraction is dropped and seconds are padded to two digits; a
    // negative time shows as 0:00.
    EXPECT_EQ(OverlayVM::formatTime(125.7), QStringLiteral("2:05"));
    EXPECT_EQ(OverlayVM::formatTime(-3), QStringLiteral("0:00"));
    EXPECT_EQ(OverlayVM::formatTime(75), QStringLiteral("1:15"));
    EXPECT_EQ(overlayScreenFor(BreakState::nudge), OverlayScreen::nudge);
    EXPECT_EQ(overlayScreenFor(BreakState::firmBlock), OverlayScreen::block);
    // A hard block is shown as the active break screen, and a paused engine shows no overlay at
    // all.
    EXPECT_EQ(overlayScreenFor(BreakState::hardBlock), OverlayScreen::breakActive);
    EXPECT_EQ(overlayScreenFor(BreakState::completed), OverlayScreen::completion);
    EXPECT_EQ(overlayScreenFor(BreakState::paused), OverlayScreen::none);
}

TEST(OverlayAnimation, CategoryFileMustBeLargeEnoughAndLoad)
{
    QTemporaryDir dir;
    // The named animation does not exist, so resolution falls back to the file named after the
    // exercise's category, legs.
    const Exercise e = [] {
        Exercise x = exercise(QStringLiteral("March"), 30, ExerciseCategory::legs);
        x.animationName = QStringLiteral("no-such-animation");
        return x;
    }();
    const QString categoryFile = dir.filePath(defaultAnimationName(ExerciseCategory::legs) + QStringLiteral(".json"));
    // Truncate replaces the previous content on each write. The file is closed when f leaves
    // scope, so the bytes are on disk before the next resolve reads them.
    auto write = [&](const QByteArray &bytes) {
        QFile f(categoryFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };

    // A 16-byte prefix, 9000 padding bytes and a 2-byte suffix make 9018 bytes, under the size
    // limit, so the plain icon for legs is used instead.
    write(QByteArray("{\"v\":\"5\",\"pad\":\"") + QByteArray(9000, 'x') + "\"}");
    EXPECT_FALSE(OverlayVM::resolveAnimation(e, dir.path())) << "10000 bytes or less falls back to the icon";
    EXPECT_EQ(OverlayVM::describe(e, dir.path()).value(QStringLiteral("icon")).toString(),
              QStringLiteral("figure.walk"));

    write(QByteArray("{\"v\":\"5\",\"pad\":\"") + QByteArray(12000, 'x') + "\"}");
    EXPECT_EQ(OverlayVM::resolveAnimation(e, dir.path()), categoryFile);

    // Twelve thousand opening braces pass the size check but do not load, so size alone is not
    // enough.
    write(QByteArray(12000, '{')); // large but unreadable
    EXPECT_FALSE(OverlayVM::resolveAnimation(e, dir.path()));
}

// The skip panel ---------------------------------------------------------

class SkipChallengeTest : public OverlayVMTest {
protected:
    void prepareAt(int skipsToday, int streak)
    {
        engine.skipFriction.skipsToday = skipsToday;
        engine.history.streak = streak;
        prepare();
    }
    // Brings the engine to a nudge so that a confirmed skip has something
    // to end.
    void reachNudge()
    {
        // The loop steps one virtual second at a time until the nudge arrives. Its 2000-step cap
        // makes a nudge that never comes fail at the ASSERT instead of hanging the test.
        engine.scheduler->applySettings(1, 60);
        engine.scheduler->start();
        engine.typing();
        for (int i = 0; i < 2000 && engine.scheduler->state() != BreakState::nudge; ++i)
            engine.runtime.advance(1);
        ASSERT_EQ(engine.scheduler->state(), BreakState::nudge);
    }
};

TEST_F(SkipChallengeTest, RowsFollowTierAndStreak)
{
    struct Case {
        int skipsToday;
        int streak;
        QString button;
        QString tint;
        bool atRisk;
        bool loss;
        bool typing;
    };
    // Skip counts of 1 to 3 walk tiers 2 to 4. The typing challenge appears at tiers 2 and 3, the
    // risk row at tier 3 and the loss row at tier 4. Both streak rows need a streak, so a zero
    // streak at tier 4 shows neither. Four skips leave no button label.
    const Case cases[] = {
        {0, 5, QStringLiteral("I choose to skip"), QStringLiteral("transparent"), false, false, false},
        {1, 5, QStringLiteral("Confirm skip"), QStringLiteral("#08ffffff"), false, false, true},
        {2, 5, QStringLiteral("Confirm skip"), QStringLiteral("#0dff3b30"), true, false, true},
        {3, 5, QStringLiteral("Confirm skip"), QStringLiteral("#1aff3b30"), true, true, false},
        {3, 0, QStringLiteral("Confirm skip"), QStringLiteral("#1aff3b30"), false, false, false},
        {4, 5, QString(), QStringLiteral("transparent"), false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "skips " << c.skipsToday << " streak " << c.streak);
        // A fresh overlay for each case, prepared before the panel is built, so each panel reads
        // that case's tier and streak.
        OverlayVM overlay(engine.runtime, ExerciseProvider(twoExerciseCatalog(), [](int) { return 0; }), {});
        engine.skipFriction.skipsToday = c.skipsToday;
        engine.history.streak = c.streak;
        overlay.prepareSession(180, view);
        SkipChallengeVM panel(overlay, view);
        EXPECT_EQ(panel.buttonLabel(), c.button);
        EXPECT_EQ(panel.tint(), c.tint);
        EXPECT_EQ(panel.showStreakAtRisk(), c.atRisk);
        EXPECT_EQ(panel.showStreakLoss(), c.loss);
        EXPECT_EQ(panel.showTypingChallenge(), c.typing);
    }
    engine.history.streak = 9;
    prepare();
    SkipChallengeVM panel(vm, view);
    EXPECT_EQ(panel.streakAtRiskText(), QStringLiteral("This puts your 9-day streak at risk"));
    EXPECT_EQ(panel.streakLossText(), QStringLiteral("9-day streak will be lost"));
}

TEST_F(SkipChallengeTest, ExplanationIsShownOncePanelAndThenNeverAgain)
{
    prepareAt(0, 0);
    SkipChallengeVM first(vm, view);
    EXPECT_TRUE(first.showExplanation());
    first.explanationShown();
    EXPECT_TRUE(first.showExplanation()) << "the panel that showed it keeps it readable";
    EXPECT_EQ(engine.preferences.boolValue(SchedulerOverlayEngine::kSkipExplanationSeenKey), true);
    SkipChallengeVM later(vm, view);
    EXPECT_FALSE(later.showExplanation());
    // The next redraw of the panel that showed it (here: a letter typed)
    // does not show it again.
    int redraws = 0;
    QObject::connect(&first, &SkipChallengeVM::changed, [&redraws] { ++redraws; });
    // Typing into the shared view model reaches the panel as exactly one change signal. That
    // redraw is when the first panel drops the explanation, and showing the panel again does not
    // bring it back.
    vm.setTypingInput(QStringLiteral("s"));
    EXPECT_EQ(redraws, 1);
    EXPECT_FALSE(first.showExplanation());
    first.panelVisibilityChanged(true);
    EXPECT_FALSE(first.showExplanation());
}

TEST_F(SkipChallengeTest, ExplanationIsNotShownAgainWhenThePanelComesBack)
{
    prepareAt(0, 0);
    SkipChallengeVM panel(vm, view);
    // Here the explanation is marked seen by the panel being hidden, without explanationShown
    // being called. Hiding emits one change and sets the stored flag.
    panel.panelVisibilityChanged(true);
    EXPECT_TRUE(panel.showExplanation());
    int redraws = 0;
    QObject::connect(&panel, &SkipChallengeVM::changed, [&redraws] { ++redraws; });
    panel.panelVisibilityChanged(false);
    EXPECT_EQ(redraws, 1);
    EXPECT_FALSE(panel.showExplanation());
    panel.panelVisibilityChanged(true);
    EXPECT_FALSE(panel.showExplanation());
    EXPECT_EQ(engine.preferences.boolValue(SchedulerOverlayEngine::kSkipExplanationSeenKey), true);
}

TEST_F(SkipChallengeTest, TierOneSkipsAtOnce)
{
    reachNudge();
    prepareAt(0, 0);
    SkipChallengeVM panel(vm, view);
    // At tier1 the skip needs no phrase: it ends the nudge, returns the scheduler to counting and
    // counts one more skip today.
    EXPECT_TRUE(panel.skip());
    EXPECT_EQ(engine.scheduler->state(), BreakState::counting);
    EXPECT_EQ(engine.skipFriction.skipsToday, 1);
}

TEST_F(SkipChallengeTest, TypedPhraseMustMatchAndAnErrorClearsWhenItDoes)
{
    reachNudge();
    prepareAt(1, 3);
    SkipChallengeVM panel(vm, view);
    ASSERT_FALSE(vm.typingChallenge().isEmpty());

    // An empty input counts as a wrong phrase: the skip fails, the error is raised, and the engine
    // stays at its nudge.
    vm.setTypingInput(QString());
    EXPECT_FALSE(panel.skip());
    EXPECT_TRUE(vm.skipValidationError());
    vm.setTypingInput(QStringLiteral("something else"));
    EXPECT_FALSE(panel.skip());
    EXPECT_EQ(vm.typingInput(), QStringLiteral("something else")) << "the typed text stays";
    EXPECT_EQ(engine.scheduler->state(), BreakState::nudge);

    // Typing the challenge exactly both skips the break and clears the error raised by the earlier
    // attempts.
    vm.setTypingInput(vm.typingChallenge());
    EXPECT_TRUE(panel.skip());
    EXPECT_FALSE(vm.skipValidationError());
    EXPECT_EQ(engine.scheduler->state(), BreakState::counting);
}

TEST_F(SkipChallengeTest, ANewSessionClearsTypedTextAndError)
{
    prepareAt(1, 0);
    vm.setTypingInput(QStringLiteral("wrong"));
    // No nudge was reached here, but the phrase is checked first, so the attempt fails on the
    // phrase and raises the error.
    EXPECT_FALSE(vm.attemptSkip(view));
    prepare();
    EXPECT_TRUE(vm.typingInput().isEmpty());
    EXPECT_FALSE(vm.skipValidationError());
}

} // namespace
