// The start of a day's work from the stored settings: which values count,
// which fall back to their defaults, and the order in which the engine and
// the eye-break cadence receive them.

#include "AppCoreParts.h"

#include "app/core/StartupSettings.h"
#include "services/habits/DailyCommitment.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace stirwell;
using namespace stirwell::test;
using S = BreakState;

namespace {

using Store = std::function<void(PreferencesStore &)>;

// store writes a case's preferences into a fresh store; enabled and intervalMinutes are what
// storedMicroBreakSettings must return for it.
struct MicroCase {
    const char *name;
    Store store;
    bool enabled;
    int intervalMinutes;
};

class StoredMicroBreakSettings : public ::testing::TestWithParam<MicroCase> {};

TEST_P(StoredMicroBreakSettings, ReadWithTheirDefaults)
{
    PreferencesStore preferences;
    GetParam().store(preferences);
    const MicroBreakSettings settings = storedMicroBreakSettings(preferences);
    EXPECT_EQ(settings.enabled, GetParam().enabled);
    EXPECT_EQ(settings.intervalMinutes, GetParam().intervalMinutes);
}

// The defaults are on and 20 minutes. Zero and negative intervals fall back to 20 while enabled
// keeps its default. 1LL << 40 does not fit an int and is clamped to its maximum rather than
// wrapped. Values of the wrong type, such as the string "no" or "30", are not converted and count
// as absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredMicroBreakSettings,
    ::testing::Values(
        MicroCase{"Absent", [](PreferencesStore &) {}, true, 20},
        MicroCase{"Stored",
                  [](PreferencesStore &p) {
                      p.setBool(QStringLiteral("enableMicroBreaks"), false);
                      p.setInt(QStringLiteral("microBreakIntervalMinutes"), 35);
                  },
                  false, 35},
        MicroCase{"ZeroInterval", [](PreferencesStore &p) { p.setInt(QStringLiteral("microBreakIntervalMinutes"), 0); },
                  true, 20},
        MicroCase{"NegativeInterval",
                  [](PreferencesStore &p) { p.setInt(QStringLiteral("microBreakIntervalMinutes"), -5); }, true, 20},
        MicroCase{"HugeInterval",
                  [](PreferencesStore &p) { p.setInt(QStringLiteral("microBreakIntervalMinutes"), 1LL << 40); }, true,
                  std::numeric_limits<int>::max()},
        MicroCase{"WrongTypes",
                  [](PreferencesStore &p) {
                      p.setString(QStringLiteral("enableMicroBreaks"), QStringLiteral("no"));
                      p.setString(QStringLiteral("microBreakIntervalMinutes"), QStringLiteral("30"));
                  },
                  true, 20}),
    [](const auto &param) { return std::string(param.param.name); });

// expected holds the whole config, whose fields the test compares one by one.
struct QuietCase {
    const char *name;
    Store store;
    QuietHoursConfig expected;
};

class StoredQuietHours : public ::testing::TestWithParam<QuietCase> {};

TEST_P(StoredQuietHours, ReadWithTheirDefaults)
{
    PreferencesStore preferences;
    GetParam().store(preferences);
    const QuietHoursConfig config = storedQuietHours(preferences);
    EXPECT_EQ(config.enabled, GetParam().expected.enabled);
    EXPECT_EQ(config.startHour, GetParam().expected.startHour);
    EXPECT_EQ(config.endHour, GetParam().expected.endHour);
}

// Absent keys give quiet hours off, from 22 to 7. The integer 1 is not accepted as true, and
// neither the string "20" nor the double 6.5 is accepted as an hour, so the WrongTypes case yields
// exactly the defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredQuietHours,
    ::testing::Values(QuietCase{"Absent", [](PreferencesStore &) {}, {false, 22, 7}},
                      QuietCase{"Stored",
                                [](PreferencesStore &p) {
                                    p.setBool(QStringLiteral("quietHoursEnabled"), true);
                                    p.setInt(QStringLiteral("quietHoursStartHour"), 20);
                                    p.setInt(QStringLiteral("quietHoursEndHour"), 6);
                                },
                                {true, 20, 6}},
                      QuietCase{"WrongTypes",
                                [](PreferencesStore &p) {
                                    p.setInt(QStringLiteral("quietHoursEnabled"), 1);
                                    p.setString(QStringLiteral("quietHoursStartHour"), QStringLiteral("20"));
                                    p.setDouble(QStringLiteral("quietHoursEndHour"), 6.5);
                                },
                                {false, 22, 7}}),
    [](const auto &param) { return std::string(param.param.name); });

// What the start hands on, in order.
struct StartCase {
    const char *name;
    Store store;
    // intervalSeconds and breakSeconds are what the scheduler must report after the start, in
    // seconds, not the stored minutes.
    double intervalSeconds;
    double breakSeconds;
    CommitmentMode mode;
};

class StartOfTheDay : public ::testing::TestWithParam<StartCase> {};

// No case stores micro-break keys, so configure always receives the defaults. The expected list
// also fixes the order: configure comes before start, and the engine is already active when the
// micro start runs.
TEST_P(StartOfTheDay, AppliesTheStoredSettingsThenStarts)
{
    const StartCase &c = GetParam();
    AppCoreParts parts;
    c.store(parts.preferences);
    QStringList calls;
    // A designated initializer: configure and start record each call into calls, which outlives
    // applyStoredSettingsAndStart.
    MicroBreakControl micro{
        .configure =
            [&](bool enabled, int minutes) {
                calls << QStringLiteral("configure %1 %2").arg(enabled ? "on" : "off").arg(minutes);
            },
        .start =
            [&] {
                // parts is captured by reference so isActive is read at the moment start is
                // invoked, not when the lambda is built.
                calls << QStringLiteral("start, engine %1").arg(parts.scheduler.isActive() ? "running" : "idle");
            },
    };
    applyStoredSettingsAndStart(parts.preferences, parts.runtime, parts.scheduler, micro);
    EXPECT_EQ(calls, (QStringList{"configure on 20", "start, engine running"}));
    EXPECT_EQ(parts.scheduler.intervalSeconds(), c.intervalSeconds);
    EXPECT_EQ(parts.scheduler.breakDurationSeconds(), c.breakSeconds);
    EXPECT_EQ(parts.scheduler.currentMode(), c.mode);
    EXPECT_EQ(parts.scheduler.state(), S::counting);
    // The time remaining is the circadian adjustment of the interval, not the raw interval, so the
    // start applies that adjustment before counting.
    EXPECT_EQ(parts.scheduler.timeRemaining(), parts.circadian.adjustInterval(c.intervalSeconds));
}

// commitToday saves a commitment dated with the runtime's own today string, so the runtime's
// calendar decides whether it counts as today; moving the runtime's clock later makes it a past
// day.
void commitToday(PreferencesStore &preferences, const Runtime &runtime, CommitmentMode mode)
{
    DailyCommitment commitment;
    commitment.mode = mode;
    commitment.date = DailyCommitment::todayString(runtime);
    commitment.committedAt = runtime.now();
    DailyCommitment::save(commitment, preferences);
}

// Default 2700 s is 45 minutes; a stored 30 minutes gives 1800 s. A break length of 0 falls back
// to 180. A zero interval discards the stored 240 s break as well. A string interval is ignored
// like an absent one.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartOfTheDay,
    ::testing::Values(
        StartCase{"Defaults", [](PreferencesStore &) {}, 2700, 180, CommitmentMode::normal},
        StartCase{"StoredIntervalAndBreak",
                  [](PreferencesStore &p) {
                      p.setInt(QStringLiteral("intervalMinutes"), 30);
                      p.setInt(QStringLiteral("breakDurationSeconds"), 240);
                  },
                  1800, 240, CommitmentMode::normal},
        // A stored interval without a usable break length takes 180 s.
        StartCase{"IntervalWithoutBreak",
                  [](PreferencesStore &p) {
                      p.setInt(QStringLiteral("intervalMinutes"), 30);
                      p.setInt(QStringLiteral("breakDurationSeconds"), 0);
                  },
                  1800, 180, CommitmentMode::normal},
        // No usable interval: nothing of the two is applied.
        StartCase{"ZeroInterval",
                  [](PreferencesStore &p) {
                      p.setInt(QStringLiteral("intervalMinutes"), 0);
                      p.setInt(QStringLiteral("breakDurationSeconds"), 240);
                  },
                  2700, 180, CommitmentMode::normal},
        StartCase{"IntervalOfTheWrongType",
                  [](PreferencesStore &p) { p.setString(QStringLiteral("intervalMinutes"), QStringLiteral("30")); },
                  2700, 180, CommitmentMode::normal}),
    [](const auto &param) { return std::string(param.param.name); });

// The stored 30 minutes is overridden: the interval comes from the committed mode's
// intervalMinutes, times 60.
TEST(StartOfTheDay, TodaysCommitmentSetsTheModeOverTheStoredInterval)
{
    AppCoreParts parts;
    parts.preferences.setInt(QStringLiteral("intervalMinutes"), 30);
    commitToday(parts.preferences, parts.runtime, CommitmentMode::warrior);
    // {} leaves both MicroBreakControl functions empty; the start must still complete.
    applyStoredSettingsAndStart(parts.preferences, parts.runtime, parts.scheduler, {});
    EXPECT_EQ(parts.scheduler.currentMode(), CommitmentMode::warrior);
    EXPECT_EQ(parts.scheduler.intervalSeconds(), intervalMinutes(CommitmentMode::warrior) * 60.0);
}

// Advancing 24 h makes the commitment's date yesterday's, so the mode stays normal.
TEST(StartOfTheDay, YesterdaysCommitmentIsNotApplied)
{
    AppCoreParts parts;
    commitToday(parts.preferences, parts.runtime, CommitmentMode::warrior);
    parts.runtime.advance(24 * 3600);
    applyStoredSettingsAndStart(parts.preferences, parts.runtime, parts.scheduler, {});
    EXPECT_EQ(parts.scheduler.currentMode(), CommitmentMode::normal);
}

// Starting at hour 23 with quiet hours on and their default 22 to 7 puts the start inside them.
// The engine must still be active but paused only for quiet hours, while the micro cadence is
// started regardless.
TEST(StartOfTheDay, StartedInsideQuietHoursTheEngineWaitsForTheirEnd)
{
    AppCoreParts parts(23);
    parts.preferences.setBool(QStringLiteral("quietHoursEnabled"), true);
    bool microStarted = false;
    applyStoredSettingsAndStart(parts.preferences, parts.runtime, parts.scheduler,
                                {.configure = {}, .start = [&microStarted] { microStarted = true; }});
    EXPECT_TRUE(parts.scheduler.isActive());
    EXPECT_EQ(parts.scheduler.state(), S::paused);
    EXPECT_EQ(parts.scheduler.pauseReasons(), std::set{PauseReason::quietHours});
    EXPECT_TRUE(microStarted);
    // 9 h is a bound above the 8 h from 23:00 to 07:00, and the clock hour then confirms counting
    // resumed at 7, not later.
    ASSERT_TRUE(parts.advanceUntil(S::counting, 9 * 3600));
    EXPECT_EQ(parts.runtime.calendar().hourOfDay(parts.runtime.now()), 7);
}

} // namespace
