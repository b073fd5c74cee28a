// The statistics page's view model on the real break engine and habit
// services, over histories lived day by day on virtual time: the first use,
// the streak and its milestones, today's figures and compliance, the two
// charts of the week, the week's line and identity message, the day names,
// and the figures as the engine hands them out.
#include "support/QtPrinters.h"

#include "app/core/AppCoreParts.h"
#include "features/stats/StatsVM.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace stirwell;
using stirwell::test::AppCoreParts;

namespace {

// A Monday. Every history below ends on this day, and the fixed English locale keeps the day names
// stable.
const QDate kToday(2025, 3, 10);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// One day's outcomes; the breaks come in the order given.
struct Day {
    // The total of completed breaks. Movement breaks make up whatever micro, snacks and extended
    // leave, so completed 4 with 1 micro, 2 snacks and 1 extended records no movement break at
    // all.
    int completed = 0;
    int skipped = 0;
    int micro = 0;
    int snacks = 0;
    int extended = 0;
    int snoozes = 0;
};

// The engine after a history lived day by day (09:00 Berlin each day), the
// last entry being today; an empty entry is a day on which Stirwell never
// ran. Completed breaks are movement breaks unless `micro`, `snacks` or
// `extended` name some of them.
std::unique_ptr<AppCoreParts> live(const QList<std::optional<Day>> &days)
{
    // The history starts size - 1 days before today, so eight entries start on 3 March and an
    // empty list starts today itself.
    auto parts = std::make_unique<AppCoreParts>(9, 0, kToday.addDays(1 - std::max<qsizetype>(days.size(), 1)));
    StreakTracker &tracker = parts->habits.streakTracker();
    for (qsizetype i = 0; i < days.size(); ++i) {
        // An empty entry records nothing, but its day still passes on the clock.
        if (const std::optional<Day> &day = days[i]) {
            int kinds = 0;
            // The named kinds are recorded and counted first, so the movement loop below only
            // fills the rest of completed.
            for (const auto &[type, count] : {std::pair{BreakType::micro, day->micro},
                                              std::pair{BreakType::exerciseSnack, day->snacks},
                                              std::pair{BreakType::extended, day->extended}})
                for (int n = 0; n < count; ++n, ++kinds)
                    tracker.recordCompletion(CommitmentMode::normal, type);
            for (int n = kinds; n < day->completed; ++n)
                tracker.recordCompletion(CommitmentMode::normal, BreakType::movement);
            for (int n = 0; n < day->skipped; ++n)
                tracker.recordSkip(CommitmentMode::normal);
            for (int n = 0; n < day->snoozes; ++n)
                tracker.recordSnooze(CommitmentMode::normal);
        }
        // A day passes between entries but not after the last, so the clock ends on today.
        if (i + 1 < days.size())
            parts->runtime.advance(24 * 3600);
    }
    return parts;
}

// `n` days of one completed break each, ending today.
std::unique_ptr<AppCoreParts> streakOf(int n)
{
    return live(QList<std::optional<Day>>(n, Day{.completed = 1}));
}

// The engine parts are declared before the view model, so they exist when the view model is built
// from their calendar. refreshed returns the page, so a test can refresh and read in one
// expression.
struct Page {
    explicit Page(std::unique_ptr<AppCoreParts> engine)
        : parts(std::move(engine))
        , vm(parts->runtime.calendar(), kEnglish)
    {
    }
    Page &refreshed()
    {
        vm.refresh(parts->scheduler);
        return *this;
    }
    std::unique_ptr<AppCoreParts> parts;
    StatsVM vm;
};

TEST(StatsVMTest, FirstUseBeforeAndAfterTheRefresh)
{
    // An empty history: the engine starts today with no records at all.
    Page page(live({}));
    StatsVM &vm = page.vm;

    // Before the figures arrive: everything at its start.
    EXPECT_EQ(vm.figures(), StatsFigures());
    EXPECT_EQ(vm.weeklyPlaceholder(), "No data yet — complete your first break!");
    EXPECT_FALSE(vm.sessionsChartShown());
    EXPECT_FALSE(vm.complianceChartShown());
    EXPECT_EQ(vm.compliancePlaceholder(), "");
    EXPECT_EQ(vm.streakText(), "No active streak");
    EXPECT_EQ(vm.identityMessage(), "");
    EXPECT_TRUE(page.parts->habits.streakTracker().records().isEmpty());

    QSignalSpy changed(&vm, &StatsVM::changed);
    page.refreshed();
    EXPECT_EQ(changed.count(), 1);

    // Reading today's figures made today's empty record, and it is the week.
    ASSERT_EQ(page.parts->habits.streakTracker().records().keys(), QStringList{"2025-03-10"});
    ASSERT_EQ(vm.weeklyRecords().size(), 1);
    EXPECT_EQ(vm.weeklyRecords().first(), DailyRecord::empty(QStringLiteral("2025-03-10"), CommitmentMode::normal));
    EXPECT_EQ(vm.streakIcon(), "flame");
    EXPECT_EQ(vm.streakIconColor(), "secondary");
    EXPECT_EQ(vm.streakText(), "No active streak");
    EXPECT_EQ(vm.reachedText(), "");
    EXPECT_EQ(vm.nextMilestoneText(), "7 days until 1 week milestone");
    EXPECT_EQ(vm.todayCompleted(), 0);
    EXPECT_EQ(vm.todaySkipped(), 0);
    // Nothing due today counts as full compliance, 1.0. The text still shows a dash rather than a
    // percentage, and the compliance chart stays hidden.
    EXPECT_EQ(vm.todayCompliance(), 1.0);
    EXPECT_EQ(vm.complianceText(), "—");
    EXPECT_EQ(vm.weeklyLine(), "0 sessions · 100% avg");
    EXPECT_EQ(vm.weeklyPlaceholder(), "");
    EXPECT_FALSE(vm.complianceChartShown());
    EXPECT_EQ(vm.compliancePlaceholder(), "Compliance appears after your first completed or skipped break.");
    EXPECT_TRUE(vm.sessionsChartShown());
    EXPECT_EQ(vm.sessionBars(), (QVariantList{QVariantMap{
                                    {"day", "Mon"}, {"date", "2025-03-10"}, {"completed", 0}, {"skipped", 0}}}));
    EXPECT_EQ(vm.identityMessage(), "");
    EXPECT_EQ(vm.topTierMessage(), "");

    // Loading the same figures again changes nothing.
    page.refreshed();
    EXPECT_EQ(changed.count(), 1);
}

TEST(StatsVMTest, StreakAndMilestones)
{
    // Six days has no milestone reached and the first one, 7, ahead. Fifty-nine sits past 30 with
    // 60 one day away. At 100 there is no next milestone, reported raw as 0 with empty text.
    const struct {
        int days;
        QString text;
        QString reachedIcon;
        QString reached;
        QString next;
        int currentRaw;
        int nextRaw;
    } cases[] = {
        {6, "6 day streak", "", "", "1 days until 1 week milestone", 0, 7},
        {7, "7 day streak", "figure.walk", "Reached: 1 week", "7 days until 2 weeks milestone", 7, 14},
        {59, "59 day streak", "figure.hiking", "Reached: 1 month", "1 days until 2 months milestone", 30, 60},
        {100, "100 day streak", "trophy.fill", "Reached: 100 days", "", 100, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.days);
        Page page(streakOf(c.days));
        const StatsVM &vm = page.refreshed().vm;
        EXPECT_EQ(vm.streakDays(), c.days);
        // Any streak above zero shows the filled flame in orange; with no streak the page showed
        // the outline flame in secondary.
        EXPECT_EQ(vm.streakIcon(), "flame.fill");
        EXPECT_EQ(vm.streakIconColor(), "orange");
        EXPECT_EQ(vm.streakText(), c.text);
        EXPECT_EQ(vm.reachedIcon(), c.reachedIcon);
        EXPECT_EQ(vm.reachedText(), c.reached);
        EXPECT_EQ(vm.nextMilestoneText(), c.next);
        EXPECT_EQ(vm.toVariantMap().value("currentMilestone"), c.currentRaw);
        EXPECT_EQ(vm.toVariantMap().value("nextMilestone"), c.nextRaw);
    }
}

TEST(StatsVMTest, TodaysFiguresComplianceAndBreakKinds)
{
    // Compliance is completed over completed plus skipped, shown as a whole percent rounded down:
    // 2 of 3 is 66.7, shown as 66%. From 70% it is green, below orange. A day with only snoozes
    // has nothing due and shows a dash in green.
    const struct {
        Day today;
        QString compliance;
        QString color;
    } cases[] = {
        {{.completed = 2, .skipped = 1}, "66%", "orange"},
        {{.completed = 7, .skipped = 3}, "70%", "green"},
        {{.completed = 6, .skipped = 3}, "66%", "orange"},
        // 0.29 * 100 is a rounding error short of 29.
        {{.completed = 29, .skipped = 71}, "29%", "orange"},
        {{.completed = 0, .skipped = 2}, "0%", "orange"},
        {{.completed = 4, .skipped = 0, .micro = 1, .snacks = 2, .extended = 1, .snoozes = 3}, "100%", "green"},
        {{.snoozes = 2}, "—", "green"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.compliance.toStdString() + " of " + std::to_string(c.today.completed));
        Page page(live({c.today}));
        const StatsVM &vm = page.refreshed().vm;
        EXPECT_EQ(vm.todayCompleted(), c.today.completed);
        EXPECT_EQ(vm.todaySkipped(), c.today.skipped);
        // Due is completed plus skipped; snoozes and the named kinds add nothing to it.
        EXPECT_EQ(vm.todayDue(), c.today.completed + c.today.skipped);
        EXPECT_EQ(vm.complianceText(), c.compliance);
        EXPECT_EQ(vm.complianceColor(), c.color);
        QVariantList counts;
        QStringList captions;
        // The kinds come in a fixed order: micro breaks under the caption Eye, then snacks,
        // extended and snoozes, each counting only its own kind.
        for (const QVariant &kind : vm.breakKinds()) {
            counts << kind.toMap().value("count");
            captions << kind.toMap().value("caption").toString();
        }
        EXPECT_EQ(counts, (QVariantList{c.today.micro, c.today.snacks, c.today.extended, c.today.snoozes}));
        EXPECT_EQ(captions, (QStringList{"Eye", "Snacks", "Extended", "Snoozed"}));
    }
}

TEST(StatsVMTest, TheWeeksChartsLeaveOutOldDaysAndColourComplianceByThreshold)
{
    // Eight days from Monday 3 March: the first is outside the week,
    // Thursday 6 March has no record, Sunday 9 March had nothing due.
    Page page(live({Day{.completed = 9}, Day{.completed = 7, .skipped = 3}, Day{.completed = 6, .skipped = 3},
                    std::nullopt, Day{.completed = 1, .skipped = 1}, Day{.completed = 1, .skipped = 2},
                    Day{.snoozes = 1}, Day{.completed = 4}}));
    const StatsVM &vm = page.refreshed().vm;

    // The week holds the six records from 4 March. 3 March is too old, and 6 March has no record,
    // so it is absent rather than zero.
    ASSERT_EQ(vm.weeklyRecords().size(), 6);
    EXPECT_EQ(vm.weeklyRecords().first().date, "2025-03-04");
    EXPECT_TRUE(vm.complianceChartShown());
    EXPECT_EQ(vm.compliancePlaceholder(), "");
    QStringList compliance;
    // Compliance bars leave out Sunday 9 March, which had nothing due, so the five bars read 7/10,
    // 6/9, 1/2, 1/3 and 4/4. 70 is green, 66.7 and 50 are orange, and 33.3 is red.
    for (const QVariant &bar : vm.complianceBars()) {
        const QVariantMap map = bar.toMap();
        compliance << QStringLiteral("%1 %2 %3")
                          .arg(map.value("day").toString())
                          .arg(map.value("value").toDouble(), 0, 'f', 1)
                          .arg(map.value("color").toString());
    }
    EXPECT_EQ(compliance, (QStringList{"Tue 70.0 green", "Wed 66.7 orange", "Fri 50.0 orange", "Sat 33.3 red",
                                       "Mon 100.0 green"}));
    QStringList sessions;
    // Session bars do keep the Sunday with nothing due, as 0+0, since only compliance needs
    // something due.
    for (const QVariant &bar : vm.sessionBars()) {
        const QVariantMap map = bar.toMap();
        sessions << QStringLiteral("%1 %2+%3").arg(map.value("date").toString(), map.value("completed").toString(),
                                                   map.value("skipped").toString());
    }
    EXPECT_EQ(sessions, (QStringList{"2025-03-04 7+3", "2025-03-05 6+3", "2025-03-07 1+1", "2025-03-08 1+2",
                                     "2025-03-09 0+0", "2025-03-10 4+0"}));
    // Seventy percent is where the compliance colour turns green in the cases above.
    EXPECT_EQ(StatsVM::kStreakThresholdPercent, 70);
    EXPECT_EQ(StatsVM::kStreakThresholdLabel, "Streak threshold");
}

TEST(StatsVMTest, WeeklyLineIdentityMessageAndTopTier)
{
    // 0.7 and 0.9 together come out at 80% and reach the top tier, while 0.79 does not. A week
    // with nothing due averages 100% but, having no completed break, gets no identity message.
    const struct {
        const char *name;
        QList<std::optional<Day>> days;
        QString line;
        QString identity;
        bool topTier;
    } cases[] = {
        {"exactly 0.8 in a day", {Day{.completed = 4, .skipped = 1}}, "4 sessions · 80% avg",
         "This week you chose to move 4 times.", true},
        {"0.7 and 0.9 average a rounding error short of 0.8",
         {Day{.completed = 7, .skipped = 3}, Day{.completed = 9, .skipped = 1}}, "16 sessions · 80% avg",
         "This week you chose to move 16 times.", true},
        {"0.79", {Day{.completed = 79, .skipped = 21}}, "79 sessions · 79% avg",
         "This week you chose to move 79 times.", false},
        {"nothing due all week averages 1.0 but moved no time", {Day{.snoozes = 1}, Day{}}, "0 sessions · 100% avg", "",
         false},
        {"only skips", {Day{.skipped = 2}}, "0 sessions · 0% avg", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Page page(live(c.days));
        const StatsVM &vm = page.refreshed().vm;
        EXPECT_EQ(vm.weeklyLine(), c.line);
        EXPECT_EQ(vm.identityMessage(), c.identity);
        EXPECT_EQ(vm.topTierMessage(),
                  c.topTier ? "You are in the top tier of movement-conscious developers." : QString());
    }
}

TEST(StatsVMTest, DayShortNamesInTheUsersZoneAndLanguage)
{
    // A key is read as midnight UTC on that date, moved into the given zone and named in the given
    // language. A key in another format, or an impossible date, comes back unchanged.
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone newYork("America/New_York");
    const struct {
        QString key;
        QTimeZone zone;
        QLocale locale;
        QString name;
    } cases[] = {
        {"2025-03-10", berlin, kEnglish, "Mon"},
        {"2025-03-10", berlin, QLocale(QLocale::German, QLocale::Germany), "Mo."},
        {"2025-03-16", berlin, QLocale(QLocale::French, QLocale::France), "dim."},
        // Midnight UTC is still the evening before in New York.
        {"2025-03-10", newYork, kEnglish, "Sun"},
        {"2025-03-10", newYork, QLocale(QLocale::German, QLocale::Germany), "So."},
        {"10.03.2025", berlin, kEnglish, "10.03.2025"},
        {"2025-02-30", berlin, kEnglish, "2025-02-30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " " + c.locale.name().toStdString());
        EXPECT_EQ(StatsVM::dayShortName(c.key, c.zone, c.locale), c.name);
    }
    // The view model names its days in the zone and language it was given.
    EXPECT_EQ(StatsVM(LocalCalendar(newYork), QLocale(QLocale::German, QLocale::Germany)).dayShortName("2025-03-10"),
              "So.");
}

TEST(StatsVMTest, FiguresByNameRoundTripAndRejectWhatIsNotAFigure)
{
    // Six days of one break, then today with 3 completed and 1 skipped, give a 7-day streak,
    // today's compliance 3/4 = 0.75 and 6 + 3 = 9 completed this week.
    Page page(live({Day{.completed = 1}, Day{.completed = 1}, Day{.completed = 1}, Day{.completed = 1},
                    Day{.completed = 1}, Day{.completed = 1},
                    Day{.completed = 3, .skipped = 1, .micro = 1, .snacks = 1, .snoozes = 2}}));
    const StatsVM &vm = page.refreshed().vm;
    const QVariantMap map = vm.toVariantMap();
    // The keys come back in alphabetical order because a QVariantMap is sorted by key.
    EXPECT_EQ(map.keys(), (QStringList{"currentMilestone", "nextMilestone", "streakDays", "todayCompleted",
                                       "todayCompliance", "todayDue", "todayExerciseSnacks", "todayExtendedBreaks",
                                       "todayMicroBreaks", "todaySkipped", "todaySnoozesUsed", "weeklyAvgCompliance",
                                       "weeklyCompleted", "weeklyRecords", "weeklySkipped"}));
    EXPECT_EQ(map.value("streakDays"), 7);
    EXPECT_EQ(map.value("currentMilestone"), 7);
    EXPECT_EQ(map.value("nextMilestone"), 14);
    EXPECT_EQ(map.value("todayCompliance"), 0.75);
    EXPECT_EQ(map.value("weeklyCompleted"), 9);
    const QVariantList records = map.value("weeklyRecords").toList();
    ASSERT_EQ(records.size(), 7);
    const QVariantMap today = records.last().toMap();
    EXPECT_EQ(today.keys(), (QStringList{"date", "emergencyBypasses", "exerciseSnacksCompleted",
                                         "extendedBreaksCompleted", "microBreaksCompleted", "mode",
                                         "naturalBreaksDetected", "sessionsCompleted", "sessionsDue",
                                         "sessionsSkipped", "snoozesUsed"}));
    EXPECT_EQ(today.value("date"), "2025-03-10");
    EXPECT_EQ(today.value("mode"), "normal");
    EXPECT_EQ(today.value("snoozesUsed"), 2);

    // Reading the map back gives figures equal to the view model's own.
    ASSERT_TRUE(StatsFigures::fromVariantMap(map));
    EXPECT_EQ(*StatsFigures::fromVariantMap(map), vm.figures());

    // Copies the good map with one key replaced, or removed when the value given is an invalid
    // QVariant.
    const auto broken = [&map](const QString &key, const QVariant &value) {
        QVariantMap copy = map;
        if (value.isValid())
            copy.insert(key, value);
        else
            copy.remove(key);
        return copy;
    };
    QVariantMap unknownMode = today;
    unknownMode.insert("mode", "lazy");
    // Each copy breaks one rule: a missing figure, text for a count, a fraction where a whole
    // number is expected, a milestone that is not one (8), or a record whose mode is unknown. Each
    // must be rejected.
    for (const auto &[name, bad] : {
             std::pair{"missing figure", broken("todayDue", QVariant())},
             std::pair{"text for a count", broken("streakDays", "seven")},
             std::pair{"fraction for a count", broken("todaySkipped", 1.5)},
             std::pair{"no such milestone", broken("nextMilestone", 8)},
             std::pair{"record of no mode", broken("weeklyRecords", QVariantList{unknownMode})},
         }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(StatsFigures::fromVariantMap(bad));
    }
}

} // namespace
