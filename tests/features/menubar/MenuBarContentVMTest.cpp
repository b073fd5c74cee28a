// The popover's view model on virtual time against the real break engine:
// what opening copies and reports, the hero following the countdown, each
// action reported and performed (and refused when not on offer), the pages,
// the meeting lines and the eye-break row.
#include "support/QtPrinters.h"

#include "SchedulerMenuBarEngine.h"
#include "features/menubar/MenuBarContentVM.h"
#include "features/menubar/MenuBarVM.h"
#include "services/engine/EngineHarness.h"
#include "services/habits/DailyCommitment.h"

#include <QLocale>
#include <QSignalSpy>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

using namespace stirwell;
using stirwell::test::EngineHarness;
using stirwell::test::SchedulerMenuBarEngine;

namespace {

// The engine, its popover view and the two view models, the day starting
// at the given local time.
struct Popover {
    // Each Popover owns a fresh harness whose day starts at hour:minute. Cases that need another
    // time of day build their own Popover instead of using the fixture.
    explicit Popover(int hour = 9, int minute = 0)
        : engine(hour, minute, false)
    {
        // Fixes the locale so times render as "9:30 AM" and "6:00 PM" on any machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    // Restores the C locale so later tests do not inherit US formatting.
    ~Popover() { QLocale::setDefault(QLocale::c()); }

    // Returns the action ids of the popoverActionTapped events in the order they were logged. An
    // action the view model refuses leaves this list unchanged.
    [[nodiscard]] QStringList taps() const
    {
        QStringList ids;
        for (const auto &event : engine.analytics.named(AnalyticsEvent::popoverActionTapped))
            ids << event.properties.at(AnalyticsProperty::actionId);
        return ids;
    }
    [[nodiscard]] int openings() const { return engine.analytics.count(AnalyticsEvent::popoverOpened); }
    // The titles of the menu, a submenu's entries after it.
    [[nodiscard]] QStringList menuTitles() const
    {
        QStringList titles;
        // A lambda cannot name itself, so it takes itself as self to recurse into each entry's
        // "entries" list. Separators become "---", and a submenu's titles follow its own title in
        // one flat list.
        const auto add = [&titles](const QVariantList &entries, const auto &self) -> void {
            for (const QVariant &entry : entries) {
                const QVariantMap map = entry.toMap();
                titles << (map.value(QStringLiteral("isSeparator")).toBool() ? QStringLiteral("---")
                                                                              : map.value(QStringLiteral("title")).toString());
                self(map.value(QStringLiteral("entries")).toList(), self);
            }
        };
        add(vm.menuEntries(), add);
        return titles;
    }
    // Saves today's commitment straight into preferences, dated by the harness calendar and
    // stamped with its current time. The view model only sees it when it next reads the figures.
    void commitToday(CommitmentMode mode)
    {
        DailyCommitment commitment;
        commitment.mode = mode;
        commitment.date = DailyCommitment::todayString(engine.runtime);
        commitment.committedAt = engine.runtime.now();
        DailyCommitment::save(commitment, engine.preferences);
    }

    // Members are initialised in declaration order. view takes the harness's scheduler, runtime
    // and stores, and vm takes view and menuBar, so each member must stay below the ones it refers
    // to.
    EngineHarness engine;
    SchedulerMenuBarEngine view{*engine.scheduler, engine.runtime, engine.preferences, engine.analytics,
                                engine.notifications};
    MenuBarVM menuBar{engine.preferences};
    MenuBarContentVM vm{view, menuBar, engine.runtime.calendar()};
};

class MenuBarContentVMTest : public ::testing::Test {
protected:
    // The scheduler starts before each test body runs. The table tests below build their own
    // Popover, configure it, and start it themselves.
    MenuBarContentVMTest() { p.engine.scheduler->start(); }

    Popover p;
    EngineHarness &engine = p.engine;
    MenuBarContentVM &vm = p.vm;
};

TEST_F(MenuBarContentVMTest, OpeningCopiesTheDaysFiguresAndReportsIt)
{
    // Set on the history store after the view model exists, so only the opening below can carry it
    // into the view model.
    engine.history.streak = 3;
    EXPECT_EQ(vm.streakText(), "Start Your Streak") << "the figures are copied only on opening";
    vm.opened();

    EXPECT_EQ(vm.page(), "main");
    EXPECT_EQ(p.openings(), 1);
    EXPECT_EQ(vm.streakIcon(), "flame.fill");
    EXPECT_EQ(vm.streakText(), "3-Day Streak");
    EXPECT_EQ(vm.modeIcon(), "figure.walk");
    EXPECT_EQ(vm.modeTitle(), "Normal");
    EXPECT_TRUE(vm.modeHelp().endsWith(QStringLiteral("Tap to change today's mode")));
    EXPECT_EQ(vm.eyebrow(), "NEXT MOVEMENT");
    EXPECT_EQ(vm.heroValue(), MenuBarVM::formatTime(engine.scheduler->timeRemaining()) + QStringLiteral(" left"));
    EXPECT_EQ(vm.heroAccessibilityLabel(),
              MenuBarVM::spokenCountdown(engine.scheduler->timeRemaining(), BreakType::movement));
    EXPECT_EQ(vm.pausedSubtitle(), "");
    EXPECT_FALSE(vm.primaryActionVisible());
    // The progress strip is shown exactly when normal mode has at least one break due today.
    EXPECT_EQ(vm.progressVisible(), engine.scheduler->getTodayDue(CommitmentMode::normal) >= 1);
    // At 9:00 the 6 PM workday end is still ahead, so the pause submenu ends with the
    // end-of-workday entry.
    EXPECT_EQ(p.menuTitles(),
              (QStringList{"View Stats", "Set Today's Commitment", "---", "Pause for\u2026", "30 minutes", "1 hour",
                           "2 hours", "Until end of workday (6:00 PM)", "---", "Quit Stirwell"}));
    EXPECT_TRUE(p.taps().isEmpty());
}

TEST_F(MenuBarContentVMTest, HeroFollowsTheCountdown)
{
    engine.scheduler->applySettings(45, 180);
    vm.opened();
    QSignalSpy changed(&vm, &MenuBarContentVM::changed);
    const double left = engine.scheduler->timeRemaining();
    // This leaves 540 seconds, below the 600-second point where formatTime switches from whole
    // minutes to m:ss. Only the runtime advances here, so the changed signals come from the
    // countdown itself.
    engine.runtime.advance(left - 540);
    EXPECT_EQ(vm.heroValue(), "9:00 left");
    EXPECT_EQ(vm.heroAccessibilityLabel(), "9 minutes until next movement");
    EXPECT_GT(changed.count(), 0);
    // One more second, 539 left, reads 8:59, so the value is recomputed as time passes, not only
    // on opening.
    engine.runtime.advance(1);
    EXPECT_EQ(vm.heroValue(), "8:59 left");
}

TEST_F(MenuBarContentVMTest, PauseForHalfAnHourThenResume)
{
    vm.opened();
    const double now = engine.runtime.now();
    EXPECT_TRUE(vm.trigger(QStringLiteral("pause_for_30m")));

    EXPECT_EQ(engine.scheduler->state(), BreakState::paused);
    // Thirty minutes is 1800 seconds after the 9:00 start, which the subtitle shows as "Until 9:30
    // AM".
    EXPECT_EQ(engine.scheduler->pauseAutoResumeDate(), now + 1800);
    EXPECT_EQ(p.taps(), QStringList{"pause_for_30m"});
    EXPECT_EQ(vm.eyebrow(), "PAUSED");
    EXPECT_EQ(vm.heroValue(), "\u2014");
    EXPECT_EQ(vm.pausedSubtitle(), "Until 9:30 AM");
    EXPECT_EQ(vm.heroAccessibilityLabel(), "Paused. Until 9:30 AM");
    EXPECT_EQ(vm.primaryActionId(), "resume");
    EXPECT_EQ(vm.primaryActionTitle(), "Resume");
    // While paused, the overflow menu offers no further pause.
    EXPECT_FALSE(p.menuTitles().contains(QStringLiteral("Pause for\u2026")));

    EXPECT_TRUE(vm.trigger(QStringLiteral("resume")));
    EXPECT_EQ(engine.scheduler->state(), BreakState::counting);
    EXPECT_EQ(p.taps(), (QStringList{"pause_for_30m", "resume"}));
    EXPECT_EQ(vm.eyebrow(), "NEXT MOVEMENT");
    EXPECT_EQ(vm.pausedSubtitle(), "");
    EXPECT_FALSE(vm.primaryActionVisible());
}

TEST(MenuBarContentVMPauses, EachPauseEndsWhenItSays)
{
    struct Case {
        const char *action;
        std::optional<int> storedEndHour;
        const char *resumesAt;
    };
    // Each case starts at the default 9:00. One and two hours end at 10:00 and 11:00. The
    // end-of-day pause uses the stored workday end: 18 when nothing is stored, 17 when 17 is
    // stored.
    const Case cases[] = {
        {"pause_for_60m", std::nullopt, "10:00"},
        {"pause_for_120m", std::nullopt, "11:00"},
        {"pause_until_end_of_day", std::nullopt, "18:00"},
        {"pause_until_end_of_day", 17, "17:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        // A fresh engine and preferences per case, so one case's stored hour cannot reach the
        // next.
        Popover p;
        if (c.storedEndHour)
            p.engine.preferences.setInt(DailyCommitment::kLockUntilHourKey, *c.storedEndHour);
        p.engine.scheduler->start();
        p.vm.opened();
        EXPECT_TRUE(p.vm.trigger(QString::fromLatin1(c.action)));
        EXPECT_EQ(p.taps(), QStringList{QString::fromLatin1(c.action)});
        ASSERT_TRUE(p.engine.scheduler->pauseAutoResumeDate());
        // moment() turns "HH:MM" into that time on the harness's day.
        EXPECT_EQ(*p.engine.scheduler->pauseAutoResumeDate(), p.engine.moment(QString::fromLatin1(c.resumesAt)));
        EXPECT_EQ(p.vm.pausedSubtitle(),
                  QStringLiteral("Until ")
                      + MenuBarVM::shortTime(*p.engine.scheduler->pauseAutoResumeDate(), p.engine.runtime.calendar()));
    }
}

TEST(MenuBarContentVMPauses, ActionsNotOnOfferAreNeitherReportedNorPerformed)
{
    struct Case {
        const char *what;
        int hour, minute;
        CommitmentMode mode;
        const char *action;
    };
    // Each row names why the action is off the menu. Warrior mode has no pauses. At 18:30 the
    // workday is over. Only the listed pause lengths exist. end_break, take_break and resume each
    // need a running break, a due break or a pause, and none holds while counting.
    const Case cases[] = {
        {"warrior permits no pause", 9, 0, CommitmentMode::warrior, "pause_for_30m"},
        {"warrior, end of workday", 9, 0, CommitmentMode::warrior, "pause_until_end_of_day"},
        {"the workday is over", 18, 30, CommitmentMode::normal, "pause_until_end_of_day"},
        {"no pause of another length", 9, 0, CommitmentMode::normal, "pause_for_45m"},
        {"no break to end", 9, 0, CommitmentMode::normal, "end_break"},
        {"no break due", 9, 0, CommitmentMode::normal, "take_break"},
        {"not paused", 9, 0, CommitmentMode::normal, "resume"},
        {"unknown", 9, 0, CommitmentMode::normal, "bogus"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Popover p(c.hour, c.minute);
        p.engine.scheduler->configure(c.mode);
        p.engine.scheduler->start();
        p.vm.opened();
        // A refused trigger returns false, leaves the scheduler counting, and logs no tap. So a
        // tap is reported only for an action that is performed.
        EXPECT_FALSE(p.vm.trigger(QString::fromLatin1(c.action)));
        EXPECT_EQ(p.engine.scheduler->state(), BreakState::counting);
        EXPECT_TRUE(p.taps().isEmpty());
    }
    // Still on offer after the workday: the fixed lengths.
    Popover late(18, 30);
    late.engine.scheduler->start();
    late.vm.opened();
    // The titles are joined so a single substring check covers every entry, whatever hour the
    // end-of-workday title would carry.
    EXPECT_FALSE(late.menuTitles().join(QLatin1Char('|')).contains(QStringLiteral("Until end of workday")));
    EXPECT_TRUE(late.vm.trigger(QStringLiteral("pause_for_30m")));
}

TEST_F(MenuBarContentVMTest, PrimaryActionTakesAndEndsTheBreak)
{
    vm.opened();
    // Advancing by the whole remaining time brings the break due.
    engine.runtime.advance(engine.scheduler->timeRemaining());
    // The due texts are checked only once the state satisfies preventsQuit. On failure the raw
    // state name is printed.
    ASSERT_TRUE(preventsQuit(engine.scheduler->state())) << rawValue(engine.scheduler->state()).toStdString();
    EXPECT_EQ(vm.eyebrow(), "BREAK DUE");
    EXPECT_EQ(vm.heroValue(), "Now");
    EXPECT_EQ(vm.primaryActionId(), "take_break");
    EXPECT_EQ(vm.primaryActionTitle(), "Take Break Now");
    EXPECT_EQ(vm.primaryActionTooltip(), "Starts the break right now");

    EXPECT_TRUE(vm.trigger(QStringLiteral("take_break")));
    EXPECT_EQ(engine.scheduler->state(), BreakState::breakActive);
    EXPECT_EQ(vm.eyebrow(), "MOVEMENT IN PROGRESS");
    EXPECT_EQ(vm.heroValue(), MenuBarVM::formatTime(engine.scheduler->breakTimeRemaining()));
    EXPECT_EQ(vm.primaryActionTitle(), "End Break");
    // Five seconds later the hero still matches the engine's break countdown, so it follows a
    // running break too.
    engine.runtime.advance(5);
    EXPECT_EQ(vm.heroValue(), MenuBarVM::formatTime(engine.scheduler->breakTimeRemaining()));

    EXPECT_TRUE(vm.trigger(QStringLiteral("end_break")));
    EXPECT_EQ(engine.scheduler->state(), BreakState::completed);
    EXPECT_EQ(vm.eyebrow(), "BREAK COMPLETE");
    EXPECT_EQ(vm.heroValue(), "Done");
    EXPECT_FALSE(vm.primaryActionVisible());
    EXPECT_EQ(p.taps(), (QStringList{"take_break", "end_break"}));

    // Figures are copied only on opening, so reopening is what brings the completed break into
    // menuBar.
    vm.opened();
    EXPECT_EQ(p.menuBar.todayCompleted(), 1);
    EXPECT_NE(vm.streakText(), "Start Your Streak") << "a completed break starts the day's streak";
}

TEST_F(MenuBarContentVMTest, PagesAndBack)
{
    vm.opened();
    QSignalSpy changed(&vm, &MenuBarContentVM::changed);
    struct Case {
        const char *action;
        const char *page;
    };
    // mode_pill leads to the same precommit page as the menu entry.
    const Case cases[] = {{"stats", "stats"}, {"precommit", "precommit"}, {"mode_pill", "precommit"},
                          {"settings", "settings"}};
    int openings = p.openings();
    for (const Case &c : cases) {
        changed.clear();
        EXPECT_TRUE(vm.trigger(QString::fromLatin1(c.action)));
        EXPECT_EQ(vm.page(), QString::fromLatin1(c.page)) << c.action;
        EXPECT_GT(changed.count(), 0) << c.action;
        EXPECT_EQ(p.openings(), openings) << "another page is not the main page";
        // back() returns to the main page and counts as an opening, so the expected count rises by
        // one per case.
        vm.back();
        EXPECT_EQ(vm.page(), "main");
        EXPECT_EQ(p.openings(), ++openings) << "back on the main page, as on opening";
    }
    EXPECT_EQ(p.taps(), (QStringList{"stats", "precommit", "mode_pill", "settings"}));
}

TEST_F(MenuBarContentVMTest, TodaysCommitmentShowsAfterComingBack)
{
    vm.opened();
    // The commitment is saved while the precommit page is showing. back() then reopens the main
    // page, which reads it.
    EXPECT_TRUE(vm.trigger(QStringLiteral("mode_pill")));
    p.commitToday(CommitmentMode::normal);
    vm.back();

    EXPECT_EQ(vm.modeHelp(), MenuBarVM::modePillHelpText(CommitmentMode::normal, true));
    EXPECT_TRUE(vm.modeAccessibilityLabel().startsWith(QStringLiteral("Today's commitment: Normal.")));
    EXPECT_EQ(p.menuTitles().mid(0, 2), (QStringList{"View Stats", "Today: Normal"}));
    // Once committed, the second menu entry reads "Today: Normal" and is disabled.
    EXPECT_FALSE(vm.menuEntries().at(1).toMap().value(QStringLiteral("enabled")).toBool());
    // 09:00 to 18:00 in whole intervals.
    const int left = static_cast<int>(9 * 3600 / engine.scheduler->intervalSeconds());
    // 9 hours is 32400 seconds, divided by the scheduler's interval and truncated to whole breaks.
    EXPECT_EQ(vm.daySubtitle(), QStringLiteral("0 done \u00b7 %1 more breaks before 6 PM").arg(left));
}

TEST_F(MenuBarContentVMTest, MeetingLines)
{
    vm.opened();
    // The meeting fields live on the view, so the test sets them and emits changed itself to push
    // them into the view model.
    p.view.upcomingMeeting = QStringLiteral("Standup in 12 min");
    emit p.view.changed();
    EXPECT_EQ(vm.upcomingMeeting(), "Standup in 12 min");
    EXPECT_EQ(vm.pausedSubtitle(), "");

    p.view.inMeeting = true;
    p.view.summary = QStringLiteral("Camera active");
    emit p.view.changed();
    EXPECT_EQ(vm.upcomingMeeting(), "") << "no upcoming line during a meeting";
    EXPECT_EQ(vm.eyebrow(), "IN MEETING");
    EXPECT_EQ(vm.pausedSubtitle(), "Camera active");

    // Two pause reasons on top of the confirmed meeting. The eyebrow stays IN MEETING, and only
    // quiet hours is appended after "Also:".
    engine.scheduler->pause(PauseReason::meeting);
    engine.scheduler->pause(PauseReason::quietHours);
    EXPECT_EQ(vm.eyebrow(), "IN MEETING");
    EXPECT_EQ(vm.pausedSubtitle(), "Camera active \u00b7 Also: quiet hours");
    EXPECT_EQ(vm.heroAccessibilityLabel(), "In Meeting. Camera active \u00b7 Also: quiet hours");
}

TEST_F(MenuBarContentVMTest, EyeBreakRow)
{
    struct Case {
        double left;
        const char *seconds;
        double progress;
    };
    // Progress is the used share of 20 seconds: 14.6 left gives (20 − 14.6) / 20 = 0.27. The
    // seconds text is truncated, so 14.6 shows 14s. Time above 20 clamps progress to 0. Negative
    // time shows 0s and clamps progress to 1.
    const Case cases[] = {{20, "20s", 0}, {14.6, "14s", 0.27}, {10, "10s", 0.5}, {0, "0s", 1},
                          {25, "25s", 0}, {-1, "0s", 1}};
    p.view.eyeNudging = true;
    for (const Case &c : cases) {
        p.view.eyeTimeRemaining = c.left;
        // tick() re-reads the eye-break figures from the view. Setting the fields alone changes
        // nothing.
        vm.tick();
        EXPECT_TRUE(vm.eyeBreakNudging());
        EXPECT_EQ(vm.eyeBreakSecondsText(), QString::fromLatin1(c.seconds)) << c.left;
        EXPECT_NEAR(vm.eyeBreakProgress(), c.progress, 1e-9) << c.left;
    }
    EXPECT_EQ(vm.eyeBreakInstruction(), "Look at something 20 feet away");
    p.view.eyeInstruction = QStringLiteral("Palm your eyes");
    vm.tick();
    EXPECT_EQ(vm.eyeBreakInstruction(), "Palm your eyes");

    // Each call is forwarded to the view exactly once.
    vm.eyeDone();
    vm.eyeDismiss();
    EXPECT_EQ(p.view.eyeDoneCount, 1);
    EXPECT_EQ(p.view.eyeDismissCount, 1);
}

TEST_F(MenuBarContentVMTest, QuitIsReportedAndAsked)
{
    // Works without opening the popover first: the tap is logged and the quit request reaches the
    // view once.
    EXPECT_TRUE(vm.trigger(QStringLiteral("quit")));
    EXPECT_EQ(p.view.quitCount, 1);
    EXPECT_EQ(p.taps(), QStringList{"quit"});
}

} // namespace
