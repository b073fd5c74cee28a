// The popover's text rules as tables: the streak line, the day's phase and
// subtitle, the hero's eyebrow, value, subtitle and spoken form, the
// progress strip, the footer's button and the overflow menu per state and
// mode, and the figures a refresh copies from the engine.
#include "support/QtPrinters.h"

#include "FakeMenuBarEngine.h"
#include "features/menubar/MenuBarVM.h"
#include "runtime/LocalCalendar.h"
#include "services/habits/DailyCommitment.h"
#include "services/storage/PreferencesStore.h"

#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace stirwell;
using stirwell::test::FakeMenuBarEngine;

namespace {

// A fixed zone and day make every at(hour, minute) moment, and so every rendered clock time, the
// same on any machine.
const LocalCalendar kBerlin = LocalCalendar::fromIanaName(QStringLiteral("Europe/Berlin"));
const QDate kDay(2025, 3, 10);

// Returns the engine time of that local hour and minute on kDay in kBerlin.
double at(int hour, int minute = 0)
{
    return kBerlin.moment(kDay, hour, minute);
}

// Prints nullopt as "(none)", so an absent text never equals an empty string and failures print
// readably.
std::string show(const std::optional<QString> &text)
{
    return text ? text->toStdString() : "(none)";
}

class MenuBarPopoverText : public ::testing::Test {
protected:
    // Every test runs in US English, so hours render as "6 PM", and the C locale is restored
    // afterwards.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(MenuBarPopoverText, StreakThresholdIsEightyPercentRoundedUp)
{
    // Worked values: 5 → ceil(4.0) = 4, 6 → ceil(4.8) = 5, 8 → ceil(6.4) = 7, 12 → ceil(9.6) = 10.
    // A negative count gives 0, and from 1 to 4 the threshold equals the count.
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4},
                                         {5, 4}, {6, 5}, {8, 7}, {10, 8}, {12, 10}, {15, 12}};
    for (const auto &[due, threshold] : cases)
        EXPECT_EQ(MenuBarVM::streakThreshold(due), threshold) << "due " << due;
}

TEST_F(MenuBarPopoverText, StreakHeadline)
{
    struct Case {
        int days, completed, due;
        const char *icon;
        const char *text;
    };
    // Any positive streak shows its day count with a filled flame, however today is going. At zero
    // days: reaching the threshold (4 of 5) earns the streak today, some progress is "in
    // progress", and none at all asks to start.
    const Case cases[] = {
        {4, 0, 5, "flame.fill", "4-Day Streak"},
        {1, 9, 5, "flame.fill", "1-Day Streak"},
        {0, 4, 5, "flame.fill", "Streak earned today"},
        {0, 3, 5, "flame", "Streak in progress"},
        {0, 0, 5, "flame", "Start Your Streak"},
        {0, 2, 0, "flame", "Streak in progress"}, // nothing due: nothing earned
    };
    for (const Case &c : cases) {
        const StreakHeadline headline = MenuBarVM::streakHeadline(c.days, c.completed, c.due);
        EXPECT_EQ(headline.icon(), QString::fromUtf8(c.icon)) << c.days << "/" << c.completed << "/" << c.due;
        EXPECT_EQ(headline.text(), QString::fromUtf8(c.text)) << c.days << "/" << c.completed << "/" << c.due;
    }
}

TEST_F(MenuBarPopoverText, DayPhaseFollowsQuietHoursAndTheWorkdayEnd)
{
    struct Case {
        std::optional<int> storedEndHour;
        int hour, minute;
        bool quiet;
        DayPhase phase;
    };
    // The phase turns to after hours exactly at the end hour (18:00, or 20:00 when stored), and
    // one minute earlier is still workday. A quiet-hours pause outranks the hour, and 3:00 still
    // counts as workday.
    const Case cases[] = {
        {std::nullopt, 17, 59, false, DayPhase::workday},
        {std::nullopt, 18, 0, false, DayPhase::afterHours},
        {0, 18, 0, false, DayPhase::afterHours}, // 0 means 18
        {0, 17, 0, false, DayPhase::workday},
        {20, 19, 30, false, DayPhase::workday},
        {20, 20, 0, false, DayPhase::afterHours},
        {16, 10, 0, true, DayPhase::quiet},
        {std::nullopt, 3, 0, false, DayPhase::workday},
    };
    for (const Case &c : cases) {
        PreferencesStore preferences;
        if (c.storedEndHour)
            preferences.setInt(DailyCommitment::kLockUntilHourKey, *c.storedEndHour);
        MenuBarVM vm(preferences);
        FakeMenuBarEngine engine;
        if (c.quiet)
            engine.reasons = {PauseReason::quietHours};
        // The phase reads pause reasons and the stored end through the refreshed view model, so
        // refresh comes before currentDayPhase.
        vm.refresh(engine);
        EXPECT_EQ(vm.currentDayPhase(at(c.hour, c.minute), kBerlin), c.phase)
            << c.hour << ":" << c.minute << " end " << c.storedEndHour.value_or(-1) << " quiet " << c.quiet;
    }
}

TEST_F(MenuBarPopoverText, DaySubtitle)
{
    struct Case {
        const char *what;
        DayPhase phase;
        int completed, due;
        bool atRisk, committed, paused;
        double interval;
        int endHour, hour, minute;
        std::optional<QString> text;
    };
    // At risk, the subtitle asks for the threshold minus those done, but never fewer than one. 3
    // of 5 asks for 4 − 3 = 1, 3 of 10 asks for 8 − 3 = 5, and 4 of 5 still asks for 1. With
    // nothing due, the risk line gives way to the plain count. A pause gives no subtitle at all.
    const auto w = DayPhase::workday;
    // Breaks left are the whole intervals between now and the end hour. 13:00 to 18:00 at 2700 s
    // is 18000 / 2700 = 6.67 → 6, and 17:00 gives 3600 / 2700 → 1 with the singular "break". When
    // 17:30 fits none, the end has passed, there is no commitment, or the interval is 0, the
    // subtitle falls back to "2 of 6 done today".
    const Case cases[] = {
        {"paused", w, 2, 6, true, true, true, 2700, 18, 13, 0, std::nullopt},
        {"one short", w, 3, 5, true, false, false, 2700, 18, 13, 0,
         QStringLiteral("\U0001F525 Take 1 more break today to save your streak")},
        {"five short", w, 3, 10, true, false, false, 2700, 18, 13, 0,
         QStringLiteral("\U0001F525 Take 5 more breaks today to save your streak")},
        {"at risk above threshold", w, 4, 5, true, false, false, 2700, 18, 13, 0,
         QStringLiteral("\U0001F525 Take 1 more break today to save your streak")},
        {"at risk nothing due", w, 2, 0, true, false, false, 2700, 18, 13, 0, QStringLiteral("2 done today")},
        {"after hours", DayPhase::afterHours, 2, 6, false, true, false, 2700, 18, 19, 0,
         QStringLiteral("Day complete")},
        {"quiet", DayPhase::quiet, 2, 6, false, true, false, 2700, 18, 13, 0, QStringLiteral("Day complete")},
        {"three left", w, 2, 6, false, true, false, 3600, 18, 15, 0,
         QStringLiteral("2 done \u00b7 3 more breaks before 6 PM")},
        {"six left", w, 2, 6, false, true, false, 2700, 18, 13, 0,
         QStringLiteral("2 done \u00b7 6 more breaks before 6 PM")},
        {"one left", w, 2, 6, false, true, false, 2700, 18, 17, 0,
         QStringLiteral("2 done \u00b7 1 more break before 6 PM")},
        {"later end", w, 0, 6, false, true, false, 3600, 20, 13, 0,
         QStringLiteral("0 done \u00b7 7 more breaks before 8 PM")},
        {"none fits", w, 2, 6, false, true, false, 2700, 18, 17, 30, QStringLiteral("2 of 6 done today")},
        {"end passed", w, 2, 6, false, true, false, 2700, 9, 13, 0, QStringLiteral("2 of 6 done today")},
        {"no commitment", w, 2, 6, false, false, false, 2700, 18, 13, 0, QStringLiteral("2 of 6 done today")},
        {"no interval", w, 2, 6, false, true, false, 0, 18, 13, 0, QStringLiteral("2 of 6 done today")},
        {"nothing due", w, 1, 0, false, false, false, 2700, 18, 13, 0, QStringLiteral("1 done today")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(show(MenuBarVM::daySubtitle(c.phase, c.completed, c.due, c.atRisk, c.committed, c.paused,
                                              c.interval, c.endHour, at(c.hour, c.minute), kBerlin)),
                  show(c.text))
            << c.what;
}

// The view model feeds its figures, the stored workday end and the phase.
TEST_F(MenuBarPopoverText, DaySubtitleNowUsesTheRefreshedFigures)
{
    PreferencesStore preferences;
    preferences.setInt(DailyCommitment::kLockUntilHourKey, 20);
    MenuBarVM vm(preferences);
    FakeMenuBarEngine engine;
    engine.completed = 2;
    engine.due = 6;
    engine.committed = true;
    engine.interval = 3600;
    // refresh copies completed, due, the commitment and the interval, and daySubtitleNow adds the
    // stored end hour.
    vm.refresh(engine);
    // 15:00 to the stored end of 20:00 is 18000 / 3600 = 5 whole intervals. At 20:00 the phase is
    // after hours. After a manual pause is refreshed in, there is no subtitle.
    EXPECT_EQ(show(vm.daySubtitleNow(at(15), kBerlin)), "2 done \u00b7 5 more breaks before 8 PM");
    EXPECT_EQ(show(vm.daySubtitleNow(at(20), kBerlin)), "Day complete");
    engine.reasons = {PauseReason::manual};
    vm.refresh(engine);
    EXPECT_EQ(show(vm.daySubtitleNow(at(15), kBerlin)), "(none)");
}

TEST_F(MenuBarPopoverText, FormatHourAndTime)
{
    // Hours 0 and 24 both print 12 AM, and 12 prints 12 PM.
    const std::pair<int, const char *> hours[] = {{0, "12 AM"}, {1, "1 AM"},  {11, "11 AM"}, {12, "12 PM"},
                                                  {13, "1 PM"}, {18, "6 PM"}, {23, "11 PM"}, {24, "12 AM"}};
    for (const auto &[hour, text] : hours)
        EXPECT_EQ(MenuBarVM::formatHour(hour), QString::fromLatin1(text)) << hour;

    // From 600 seconds up, whole minutes are shown truncated (2699 → 44m). Below that, m:ss is
    // shown with seconds truncated (599.9 → 9:59, 59.5 → 0:59). Negative time shows 0:00.
    const std::pair<double, const char *> times[] = {{600, "10m"},  {599.9, "9:59"}, {2640, "44m"}, {2699, "44m"},
                                                     {61, "1:01"},  {59.5, "0:59"},  {0, "0:00"},   {-3, "0:00"}};
    for (const auto &[seconds, text] : times)
        EXPECT_EQ(MenuBarVM::formatTime(seconds), QString::fromLatin1(text)) << seconds;
}

TEST_F(MenuBarPopoverText, HeroEyebrowAndValue)
{
    using R = PauseReason;
    struct Case {
        BreakState state;
        std::set<PauseReason> reasons;
        bool meeting;
        BreakType type;
        const char *eyebrow;
        const char *value;
    };
    // The precedence shown here: a confirmed meeting wins over every state and reason, system
    // sleep wins over screen lock, and screen lock wins over manual. Due, nudge and hard block all
    // read BREAK DUE, and counting names the break type.
    const Case cases[] = {
        {BreakState::counting, {}, false, BreakType::movement, "NEXT MOVEMENT", "44m left"},
        {BreakState::counting, {}, false, BreakType::micro, "NEXT EYE BREAK", "44m left"},
        {BreakState::counting, {}, true, BreakType::movement, "IN MEETING", "44m left"},
        {BreakState::breakActive, {}, false, BreakType::exerciseSnack, "EXERCISE SNACK IN PROGRESS", "1:15"},
        {BreakState::completed, {}, false, BreakType::movement, "BREAK COMPLETE", "Done"},
        {BreakState::paused, {}, false, BreakType::movement, "PAUSED", "\u2014"},
        {BreakState::due, {}, false, BreakType::movement, "BREAK DUE", "Now"},
        {BreakState::nudge, {}, false, BreakType::movement, "BREAK DUE", "Now"},
        {BreakState::hardBlock, {}, false, BreakType::extended, "BREAK DUE", "Now"},
        {BreakState::paused, {R::quietHours}, false, BreakType::movement, "QUIET HOURS", "\u2014"},
        {BreakState::paused, {R::quietHours, R::meeting}, true, BreakType::movement, "IN MEETING", "\u2014"},
        {BreakState::paused, {R::manual}, false, BreakType::movement, "PAUSED", "\u2014"},
        {BreakState::paused, {R::screenLock, R::manual}, false, BreakType::movement, "SCREEN LOCKED", "\u2014"},
        {BreakState::paused, {R::systemSleep, R::screenLock}, false, BreakType::movement, "SYSTEM ASLEEP", "\u2014"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MenuBarVM::heroEyebrow(c.state, c.reasons, c.meeting, c.type), QString::fromUtf8(c.eyebrow))
            << rawValue(c.state).toStdString() << " " << joinedRawValues(c.reasons).toStdString();
        // While counting, 2690 seconds is 44.8 minutes and reads "44m left". A running break with
        // 75.5 seconds left reads 1:15. Completed, paused and due states show fixed words.
        EXPECT_EQ(MenuBarVM::heroValue(c.state, 2690, 75.5), QString::fromUtf8(c.value))
            << rawValue(c.state).toStdString();
    }
}

TEST_F(MenuBarPopoverText, PausedSubtitle)
{
    using R = PauseReason;
    const QString summary = QStringLiteral("Camera and Zoom active");
    struct Case {
        const char *what;
        std::set<PauseReason> reasons;
        std::optional<double> autoResume;
        std::optional<QString> summary;
        std::optional<QString> text;
    };
    // A resume time comes first and takes the detection summary's place, and the summary appears
    // only with the meeting reason. The top-ranked reason, in the order meeting, system sleep,
    // screen lock, quiet hours, manual, is left out. The rest follow "Also:" in that order, so
    // manual alone gives nothing, and with no reasons nothing shows even if a resume time is set.
    const Case cases[] = {
        {"time-boxed", {R::manual}, at(14, 30), std::nullopt, QStringLiteral("Until 2:30 PM")},
        {"open-ended", {R::manual}, std::nullopt, summary, std::nullopt},
        {"meeting and quiet hours", {R::meeting, R::quietHours}, std::nullopt, summary,
         QStringLiteral("Camera and Zoom active \u00b7 Also: quiet hours")},
        {"resume time before summary", {R::meeting, R::quietHours}, at(18), summary,
         QStringLiteral("Until 6:00 PM \u00b7 Also: quiet hours")},
        {"meeting without summary", {R::meeting}, std::nullopt, std::nullopt, std::nullopt},
        {"summary needs the meeting reason", {R::quietHours}, std::nullopt, summary, std::nullopt},
        {"others in order", {R::manual, R::screenLock, R::systemSleep}, std::nullopt, std::nullopt,
         QStringLiteral("Also: screen locked, manual")},
        {"every reason", {R::manual, R::screenLock, R::systemSleep, R::quietHours, R::meeting}, at(9, 5), summary,
         QStringLiteral("Until 9:05 AM \u00b7 Also: system sleep, screen locked, quiet hours, manual")},
        {"not paused", {}, at(9, 5), summary, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(show(MenuBarVM::pausedSubtitle(c.reasons, c.autoResume, c.summary, kBerlin)), show(c.text))
            << c.what;

    // Beside the hero: the detection summary also stands for a confirmed
    // meeting that has not paused the engine.
    EXPECT_EQ(show(MenuBarVM::heroSubtitle({}, true, std::nullopt, summary, kBerlin)), show(summary));
    // With no reasons and no confirmed meeting, the hero has no subtitle. With a pause reason, the
    // paused subtitle replaces the summary.
    EXPECT_EQ(show(MenuBarVM::heroSubtitle({}, false, std::nullopt, summary, kBerlin)), "(none)");
    EXPECT_EQ(show(MenuBarVM::heroSubtitle({R::manual}, true, at(10), summary, kBerlin)), "Until 10:00 AM");
}

TEST_F(MenuBarPopoverText, CircadianTooltipAndSpokenCountdown)
{
    // The interval is shown in truncated minutes, so 3599 seconds gives 59.
    EXPECT_EQ(MenuBarVM::circadianTooltip(CircadianPeriod::peakFocus, 2700), "Peak Focus \u00b7 45-min intervals");
    EXPECT_EQ(MenuBarVM::circadianTooltip(CircadianPeriod::postLunch, 1800), "Post-Lunch \u00b7 30-min intervals");
    EXPECT_EQ(MenuBarVM::circadianTooltip(CircadianPeriod::evening, 3599), "Evening \u00b7 59-min intervals");

    struct Case {
        double seconds;
        BreakType type;
        const char *text;
    };
    // Seconds are truncated first (300.9 → 5 minutes, 59.9 → 59 seconds). Exactly 60 gives "1
    // minute", and any remainder is appended in seconds. A negative value gives 0 seconds. The
    // break type supplies the final noun.
    const Case cases[] = {
        {300, BreakType::movement, "5 minutes until next movement"},
        {300.9, BreakType::movement, "5 minutes until next movement"},
        {59.9, BreakType::movement, "59 seconds until next movement"},
        {60, BreakType::micro, "1 minute until next eye break"},
        {61, BreakType::micro, "1 minute 1 seconds until next eye break"},
        {125, BreakType::exerciseSnack, "2 minutes 5 seconds until next exercise snack"},
        {-4, BreakType::extended, "0 seconds until next extended break"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MenuBarVM::spokenCountdown(c.seconds, c.type), QString::fromLatin1(c.text)) << c.seconds;
}

TEST_F(MenuBarPopoverText, HeroAccessibilityLabel)
{
    struct Case {
        BreakState state;
        QString eyebrow;
        std::optional<QString> subtitle;
        const char *text;
    };
    // Only counting speaks the countdown. Other states speak the eyebrow in title case, followed
    // by ". " and the subtitle when there is one.
    const Case cases[] = {
        {BreakState::counting, QStringLiteral("NEXT MOVEMENT"), std::nullopt, "5 minutes until next movement"},
        {BreakState::due, QStringLiteral("BREAK DUE"), std::nullopt, "Break Due"},
        {BreakState::breakActive, QStringLiteral("EXTENDED BREAK IN PROGRESS"), std::nullopt,
         "Extended Break In Progress"},
        {BreakState::paused, QStringLiteral("QUIET HOURS"), QStringLiteral("Until 6:00 PM"),
         "Quiet Hours. Until 6:00 PM"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MenuBarVM::heroAccessibilityLabel(c.state, 300, BreakType::movement, c.eyebrow, c.subtitle),
                  QString::fromLatin1(c.text))
            << rawValue(c.state).toStdString();
}

TEST_F(MenuBarPopoverText, ProgressStrip)
{
    struct Case {
        int completed, due;
        const char *capsules; // d done, n needed, b bonus
        const char *tooltip;
        const char *accessible;
    };
    // Done is min(completed, due), needed is the threshold minus completed when positive, and
    // bonus fills the rest up to due. 2 of 6 (threshold 5) gives 2 d, 3 n and 1 b. 3 of 10
    // (threshold 8) gives 3 d, 5 n and 2 b. 4 of 5 meets its threshold of 4, so the texts switch
    // to "x of y". 7 of 6 is capped at six d.
    const Case cases[] = {
        {2, 6, "ddnnnb", "2 done \u00b7 3 more to keep streak \u00b7 1 bonus",
         "2 of 6 completed. 3 more required to keep streak."},
        {0, 4, "nnnn", "0 done \u00b7 4 more to keep streak", "0 of 4 completed. 4 more required to keep streak."},
        {3, 10, "dddnnnnnbb", "3 done \u00b7 5 more to keep streak \u00b7 2 bonus",
         "3 of 10 completed. 5 more required to keep streak."},
        {4, 5, "ddddb", "4 of 5 done today", "4 of 5 completed today."},
        {7, 6, "dddddd", "7 of 6 done today", "7 of 6 completed today."},
        {1, 1, "d", "1 of 1 done today", "1 of 1 completed today."},
        {0, 0, "", "0 of 0 done today", "0 of 0 completed today."},
    };
    for (const Case &c : cases) {
        QString capsules;
        for (ProgressCapsule capsule : MenuBarVM::progressCapsules(c.completed, c.due))
            capsules += rawValue(capsule).at(0);
        EXPECT_EQ(capsules, QString::fromLatin1(c.capsules)) << c.completed << " of " << c.due;
        EXPECT_EQ(MenuBarVM::progressStripTooltip(c.completed, c.due), QString::fromUtf8(c.tooltip))
            << c.completed << " of " << c.due;
        EXPECT_EQ(MenuBarVM::progressStripAccessibilityLabel(c.completed, c.due), QString::fromUtf8(c.accessible))
            << c.completed << " of " << c.due;
    }
}

TEST_F(MenuBarPopoverText, PrimaryActionPerState)
{
    const MenuBarPrimaryAction end{QStringLiteral("End Break"), QStringLiteral("Finishes the break early"),
                                   QStringLiteral("end_break")};
    const MenuBarPrimaryAction resume{QStringLiteral("Resume"), QStringLiteral("Restarts the countdown"),
                                      QStringLiteral("resume")};
    const MenuBarPrimaryAction take{QStringLiteral("Take Break Now"), QStringLiteral("Starts the break right now"),
                                    QStringLiteral("take_break")};
    // Counting and completed have no button. Due and every blocking state offer take_break, a
    // running break offers end_break, and a pause offers resume.
    const std::pair<BreakState, std::optional<MenuBarPrimaryAction>> cases[] = {
        {BreakState::counting, std::nullopt}, {BreakState::due, take},        {BreakState::nudge, take},
        {BreakState::softBlock, take},        {BreakState::firmBlock, take},  {BreakState::hardBlock, take},
        {BreakState::breakActive, end},       {BreakState::completed, std::nullopt},
        {BreakState::paused, resume},
    };
    const auto describe = [](const std::optional<MenuBarPrimaryAction> &a) {
        return a ? QStringList{a->title, a->tooltip, a->actionId}.join(QLatin1Char('|')) : QStringLiteral("(none)");
    };
    for (const auto &[state, action] : cases)
        EXPECT_EQ(describe(MenuBarVM::primaryAction(state)), describe(action)) << rawValue(state).toStdString();
}

// One line per entry: title [icon] action shortcut, "(off)" when disabled;
// a submenu's entries indented under it.
QString describe(const QList<MenuBarMenuEntry> &menu, const QString &indent = QString())
{
    QStringList lines;
    for (const MenuBarMenuEntry &e : menu) {
        if (e.kind == MenuBarMenuEntry::Kind::separator) {
            lines << indent + QStringLiteral("---");
            continue;
        }
        QStringList parts{e.title, QStringLiteral("[%1]").arg(e.icon)};
        if (!e.actionId.isEmpty())
            parts << e.actionId;
        if (!e.shortcut.isEmpty())
            parts << e.shortcut;
        if (!e.enabled)
            parts << QStringLiteral("(off)");
        lines << indent + parts.join(QLatin1Char(' '));
        if (e.kind == MenuBarMenuEntry::Kind::submenu)
            lines << describe(e.children, indent + QStringLiteral("  "));
    }
    return lines.join(QLatin1Char('\n'));
}

TEST_F(MenuBarPopoverText, OverflowMenuPerStateAndMode)
{
    const QString head = QStringLiteral("View Stats [chart.bar] stats Ctrl+1\n"
                                        "Set Today's Commitment [checkmark.shield.fill] precommit Ctrl+2\n");
    const QString pauses = QStringLiteral("---\n"
                                          "Pause for\u2026 [pause.circle]\n"
                                          "  30 minutes [clock] pause_for_30m Ctrl+.\n"
                                          "  1 hour [clock] pause_for_60m\n"
                                          "  2 hours [clock] pause_for_120m\n");
    const QString quit = QStringLiteral("---\nQuit Stirwell [power] quit Ctrl+Q");
    struct Case {
        const char *what;
        BreakState state;
        CommitmentMode mode;
        bool committed;
        int endHour, hour;
        QString menu;
    };
    // Pauses are offered only while counting and not in warrior mode. The end-of-workday entry
    // appears only while the hour is before the end (13 before 18, 19 before 20, but not 18 at
    // 18), and its title carries the end. A commitment made today turns the commitment entry into
    // a disabled "Today: Warrior" entry with a lock icon.
    const Case cases[] = {
        {"counting in the workday", BreakState::counting, CommitmentMode::normal, false, 18, 13,
         head + pauses + QStringLiteral("  Until end of workday (6:00 PM) [moon] pause_until_end_of_day\n") + quit},
        {"later workday end", BreakState::counting, CommitmentMode::gentle, false, 20, 19,
         head + pauses + QStringLiteral("  Until end of workday (8:00 PM) [moon] pause_until_end_of_day\n") + quit},
        {"after the workday", BreakState::counting, CommitmentMode::normal, false, 18, 18, head + pauses + quit},
        {"warrior", BreakState::counting, CommitmentMode::warrior, false, 18, 13, head + quit},
        {"committed warrior", BreakState::counting, CommitmentMode::warrior, true, 18, 13,
         QStringLiteral("View Stats [chart.bar] stats Ctrl+1\n"
                        "Today: Warrior [lock.shield] precommit Ctrl+2 (off)\n")
             + quit},
        {"due", BreakState::due, CommitmentMode::normal, false, 18, 13, head + quit},
        {"break running", BreakState::breakActive, CommitmentMode::normal, false, 18, 13, head + quit},
        {"paused", BreakState::paused, CommitmentMode::gentle, false, 18, 13, head + quit},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(MenuBarVM::overflowMenu(c.state, c.mode, c.committed, c.endHour, at(c.hour), kBerlin)),
                  c.menu)
            << c.what;
}

TEST_F(MenuBarPopoverText, ModePillTexts)
{
    struct Case {
        CommitmentMode mode;
        bool committed;
        const char *help;
        const char *accessible;
    };
    // The uncommitted texts end with the invitation to change or set the mode. The committed
    // warrior texts drop it and end with "no skips" instead.
    const Case cases[] = {
        {CommitmentMode::normal, false,
         "Normal \u00b7 45 min \u00b7 escalating blocks \u00b7 5 snoozes \u00b7 Tap to change today's mode",
         "Current mode: Normal. 45 min \u00b7 escalating blocks \u00b7 5 snoozes. Tap to set today's commitment."},
        {CommitmentMode::warrior, true, "Warrior \u00b7 30 min \u00b7 hard blocks \u00b7 2 snoozes \u00b7 no skips",
         "Today's commitment: Warrior. 30 min \u00b7 hard blocks \u00b7 2 snoozes \u00b7 no skips"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(MenuBarVM::modePillHelpText(c.mode, c.committed), QString::fromUtf8(c.help));
        EXPECT_EQ(MenuBarVM::modePillAccessibilityLabel(c.mode, c.committed), QString::fromUtf8(c.accessible));
    }
}

TEST_F(MenuBarPopoverText, RefreshCopiesTheEngineFigures)
{
    PreferencesStore preferences;
    MenuBarVM vm(preferences);
    QSignalSpy changed(&vm, &MenuBarVM::changed);
    FakeMenuBarEngine engine;
    engine.mode = CommitmentMode::gentle;
    engine.streak = 7;
    engine.completed = 3;
    engine.due = 6;
    engine.remaining = 1234;
    engine.snoozesLeft = 8;
    engine.snoozeAllowance = 10;
    engine.type = BreakType::exerciseSnack;
    engine.period = CircadianPeriod::afternoon;
    engine.atRisk = true;
    engine.interval = 1800;
    engine.reasons = {PauseReason::quietHours, PauseReason::manual};
    engine.committed = true;
    engine.lockHour = 15;
    vm.refresh(engine);

    // The whole refresh emits one changed signal, not one per figure.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(vm.currentMode(), CommitmentMode::gentle);
    EXPECT_EQ(vm.streakDays(), 7);
    EXPECT_EQ(vm.todayCompleted(), 3);
    EXPECT_EQ(vm.todayDue(), 6);
    EXPECT_EQ(vm.timeUntilBreak(), 1234);
    EXPECT_EQ(vm.snoozesRemaining(), 8);
    EXPECT_EQ(vm.snoozesMax(), 10);
    EXPECT_EQ(vm.currentBreakType(), BreakType::exerciseSnack);
    EXPECT_EQ(vm.circadianPeriod(), CircadianPeriod::afternoon);
    EXPECT_TRUE(vm.isStreakAtRisk());
    EXPECT_EQ(vm.intervalSeconds(), 1800);
    // Both come from the copied pause reasons: quiet hours from the quietHours reason, paused from
    // the set being non-empty here.
    EXPECT_TRUE(vm.inQuietHours());
    EXPECT_TRUE(vm.isPaused());
    EXPECT_TRUE(vm.hasCommittedToday());
    // While committed, the lock hour is the engine's committedLockUntilHour, here 15.
    EXPECT_EQ(vm.precommitLockUntilHour(), 15);
    EXPECT_EQ(vm.circadianTooltip(), "Afternoon \u00b7 30-min intervals");

    vm.refresh(engine);
    EXPECT_EQ(changed.count(), 1) << "the same figures again change nothing";

    // Without a commitment the lock hour is the workday end.
    const std::pair<std::optional<int>, int> stored[] = {{std::nullopt, 18}, {0, 18}, {20, 20}};
    // Uncommitted, engine.lockHour is ignored and the stored workday end is read instead, with
    // missing or 0 giving 18. Stored values persist across iterations, so the missing-key case
    // must run first.
    engine.committed = false;
    for (const auto &[hour, expected] : stored) {
        if (hour)
            preferences.setInt(DailyCommitment::kLockUntilHourKey, *hour);
        vm.refresh(engine);
        EXPECT_FALSE(vm.hasCommittedToday());
        EXPECT_EQ(vm.precommitLockUntilHour(), expected) << hour.value_or(-1);
    }
}

} // namespace
