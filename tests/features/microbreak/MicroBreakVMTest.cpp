// The eye-break cadence on virtual time: when nudges come and how each one
// ends, how pauses, resumes and settings changes move the countdown, what is
// reported for each step, and the stored alert style.
#include "support/QtPrinters.h"

#include "features/microbreak/MicroBreakAlertStyle.h"
#include "features/microbreak/MicroBreakVM.h"
#include "runtime/virtual/VirtualRuntime.h"
#include "services/engine/EngineFakes.h"
#include "services/storage/PreferencesStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace stirwell;
using stirwell::test::RecordingAnalytics;

namespace {

// Every exercise lasts 20 seconds and its instruction starts with its name, so a test can tell
// which one is shown.
Exercise eyeExercise(const QString &name)
{
    Exercise e;
    e.name = name;
    e.instruction = name + QStringLiteral(": rest your eyes on the horizon");
    e.duration = 20;
    e.category = ExerciseCategory::eyes;
    return e;
}

// Names run "Eyes 1" to "Eyes N" in the micro list; a count of 0 gives an empty pool.
ExerciseDatabase eyeCatalog(int count)
{
    ExerciseDatabase catalog;
    for (int i = 0; i < count; ++i)
        catalog.micro << eyeExercise(QStringLiteral("Eyes %1").arg(i + 1));
    return catalog;
}

// The view model on virtual time from second 0, with a real diagnostics log
// in a temporary directory and recorded analytics. Every change of the
// nudge flag is kept with the second it happened at.
class MicroBreakRig {
public:
    // Two exercises by default, so that consecutive nudges can show different ones.
    explicit MicroBreakRig(int exercises = 2)
        : logger(preferences, runtime, directory.path())
    {
        // Diagnostics are switched on through the preference before the view model is made, since
        // diagnostics() reads what the logger writes.
        preferences.setBool(TimerDiagnosticsLogger::kEnabledKey, true);
        // The provider's function always returns 0, so each run picks the same exercises.
        vm = std::make_unique<MicroBreakVM>(runtime, ExerciseProvider(eyeCatalog(exercises), [](int) { return 0; }),
                                            analytics, &logger);
        // Each change of the flag is stored with the monotonic second it happened at: true goes to
        // nudgeStarts, false to nudgeEnds.
        QObject::connect(vm.get(), &MicroBreakVM::isNudgingChanged, [this](bool nudging) {
            (nudging ? nudgeStarts : nudgeEnds).push_back(elapsed());
        });
    }

    // The runtime is built with 0, so elapsed seconds count from the start of the rig.
    [[nodiscard]] double elapsed() const { return runtime.monotonic(); }
    void advance(double seconds) { runtime.advance(seconds); }

    // Every diagnostic with this event name, oldest first (all when empty).
    [[nodiscard]] QList<QJsonObject> diagnostics(const QString &event = QString()) const
    {
        // The log holds one JSON object per line; a file that can't be opened yields an empty
        // list, and each line is filtered by its "event" field.
        QList<QJsonObject> out;
        QFile file(logger.logFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return out;
        while (!file.atEnd()) {
            const QJsonObject record = QJsonDocument::fromJson(file.readLine()).object();
            if (event.isEmpty() || record.value(QStringLiteral("event")).toString() == event)
                out << record;
        }
        return out;
    }
    [[nodiscard]] QStringList events() const
    {
        // Event names of every record, in log order.
        QStringList names;
        for (const QJsonObject &record : diagnostics())
            names << record.value(QStringLiteral("event")).toString();
        return names;
    }
    [[nodiscard]] QString last(const QString &event, const QString &key) const
    {
        // The value comes from the newest record of that event, or an empty string when there is
        // none; the tests compare these values as text.
        const QList<QJsonObject> all = diagnostics(event);
        return all.isEmpty() ? QString() : all.last().value(key).toString();
    }

    // Declaration order matters: the directory, runtime and preferences exist before the logger
    // uses them, and vm, declared last, is destroyed first, while the logger, analytics and
    // runtime it refers to still exist.
    QTemporaryDir directory;
    VirtualRuntime runtime{0};
    PreferencesStore preferences;
    TimerDiagnosticsLogger logger;
    RecordingAnalytics analytics;
    // Held by pointer so a test can destroy the view model early.
    std::unique_ptr<MicroBreakVM> vm;
    std::vector<double> nudgeStarts;
    std::vector<double> nudgeEnds;
};

} // namespace

TEST(MicroBreakCadence, DefaultNudgeComesEveryTwentyMinutesAndRunsOutAfterTwentyTicks)
{
    MicroBreakRig rig;
    QSignalSpy ticks(rig.vm.get(), &MicroBreakVM::timeRemainingChanged);
    rig.vm->start();

    // The default interval is 1200 s, so the nudge starts exactly when the 1200th second has
    // passed.
    rig.advance(1199);
    EXPECT_FALSE(rig.vm->isNudging());
    rig.advance(1);
    ASSERT_TRUE(rig.vm->isNudging());
    EXPECT_EQ(rig.vm->timeRemaining(), 20);
    EXPECT_EQ(rig.vm->currentExercise()->name, QStringLiteral("Eyes 1"));
    EXPECT_EQ(rig.vm->instruction(), QStringLiteral("Eyes 1: rest your eyes on the horizon"));

    // The countdown drops one second per tick, 20 to 1 after 19 ticks; the 20th tick ends the
    // nudge, giving 20 timeRemainingChanged signals.
    rig.advance(19);
    EXPECT_TRUE(rig.vm->isNudging());
    EXPECT_EQ(rig.vm->timeRemaining(), 1);
    rig.advance(1);
    EXPECT_FALSE(rig.vm->isNudging());
    EXPECT_EQ(rig.vm->timeRemaining(), 0);
    EXPECT_EQ(ticks.count(), 20);
    EXPECT_EQ(rig.vm->microBreaksCompleted(), 1);

    // The next interval counts from the end of the nudge; the provider
    // avoids the exercise just shown.
    rig.advance(1200);
    EXPECT_EQ(rig.nudgeStarts, (std::vector<double>{1200, 2420}));
    EXPECT_EQ(rig.nudgeEnds, (std::vector<double>{1220}));
    EXPECT_EQ(rig.vm->currentExercise()->name, QStringLiteral("Eyes 2"));
    EXPECT_EQ(rig.vm->timeRemaining(), 20);

    EXPECT_EQ(rig.events(),
              (QStringList{"micro_break.started", "micro_break.scheduled", "micro_break.nudge_started",
                           "micro_break.completed", "micro_break.scheduled", "micro_break.nudge_started"}));
    EXPECT_EQ(rig.diagnostics(QStringLiteral("micro_break.completed")).first().value(QStringLiteral("source")),
              QStringLiteral("timer"));
    EXPECT_EQ(rig.last(QStringLiteral("micro_break.scheduled"), QStringLiteral("countdown_interval_seconds")),
              QStringLiteral("1200"));

    // Analytics: every event carries the eye-break properties.
    ASSERT_EQ(rig.analytics.events.size(), 4u);
    const std::vector<AnalyticsEvent> expected{AnalyticsEvent::microBreakSchedulerStarted,
                                               AnalyticsEvent::microBreakShown, AnalyticsEvent::microBreakCompleted,
                                               AnalyticsEvent::microBreakShown};
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto &tracked = rig.analytics.events[i];
        EXPECT_EQ(tracked.event, expected[i]) << i;
        EXPECT_EQ(tracked.properties.at(AnalyticsProperty::breakType), QStringLiteral("micro"));
        EXPECT_EQ(tracked.properties.at(AnalyticsProperty::intervalBucket), QStringLiteral("under_30m"));
        EXPECT_EQ(tracked.properties.at(AnalyticsProperty::durationBucket), QStringLiteral("under_1m"));
    }
    EXPECT_EQ(rig.analytics.events[2].properties.at(AnalyticsProperty::source), QStringLiteral("timer"));
}

TEST(MicroBreakCadence, DiagnosticsCarryTheViewModelsContext)
{
    MicroBreakRig rig;
    // Set to 25 minutes before start, the first nudge comes at 1500 s; 6 s later 14 s remain when
    // the manual acknowledge logs its completion.
    rig.vm->configure(true, 25);
    rig.vm->start();
    rig.advance(25 * 60 + 6);
    rig.vm->acknowledge(MicroBreakVM::kManualSource);

    const QJsonObject completed = rig.diagnostics(QStringLiteral("micro_break.completed")).first();
    const std::pair<const char *, const char *> expected[] = {
        {"break_type", "micro"},        {"time_remaining_seconds", "14"}, {"interval_seconds", "1500"},
        {"is_enabled", "true"},         {"is_paused", "false"},           {"has_started", "true"},
        {"is_nudging", "false"},        {"micro_breaks_completed", "1"},  {"source", "manual"},
    };
    for (const auto &[key, value] : expected)
        EXPECT_EQ(completed.value(QLatin1String(key)).toString(), QLatin1String(value)) << key;

    const QJsonObject configured = rig.diagnostics(QStringLiteral("micro_break.configured")).first();
    EXPECT_EQ(configured.value(QStringLiteral("configured_enabled")).toString(), QStringLiteral("true"));
    EXPECT_EQ(configured.value(QStringLiteral("configured_interval_minutes")).toString(), QStringLiteral("25"));
    EXPECT_EQ(configured.value(QStringLiteral("should_reschedule")).toString(), QStringLiteral("true"));
    // The configure came before start(), so the record reports has_started as false.
    EXPECT_EQ(configured.value(QStringLiteral("has_started")).toString(), QStringLiteral("false"));
}

// How a running nudge ends, 6 s into it (14 s left), and when the next one
// comes.
TEST(MicroBreakCadence, EachWayANudgeEnds)
{
    // Each case is one way to end the nudge, with what the counters, the log and the cadence
    // should show afterwards.
    struct Case {
        const char *name;
        std::function<void(MicroBreakVM &)> act;
        int completed;             // microBreaksCompleted afterwards
        int completions;           // "micro_break.completed" analytics events
        int dismissals;            // "micro_break.dismissed" analytics events
        const char *diagnostic;    // what the diagnostics log says last
        double nextNudgeAfter;     // seconds after the action; 0: none
    };
    const Case cases[] = {
        {"Done", [](MicroBreakVM &vm) { vm.acknowledge(MicroBreakVM::kManualSource); }, 1, 1, 0,
         "micro_break.scheduled", 1200},
        {"Dismiss", [](MicroBreakVM &vm) { vm.dismiss(); }, 0, 0, 1, "micro_break.scheduled", 1200},
        {"Pause", [](MicroBreakVM &vm) { vm.pause(); }, 0, 0, 0, "micro_break.paused", 0},
        {"SwitchedOff", [](MicroBreakVM &vm) { vm.configure(false, 20); }, 0, 0, 0, "micro_break.configured", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MicroBreakRig rig;
        rig.vm->start();
        // 1206 s is 6 s into the nudge that starts at 1200.
        rig.advance(1206);
        ASSERT_TRUE(rig.vm->isNudging());
        ASSERT_EQ(rig.vm->timeRemaining(), 14);

        c.act(*rig.vm);
        EXPECT_FALSE(rig.vm->isNudging());
        EXPECT_EQ(rig.vm->microBreaksCompleted(), c.completed);
        EXPECT_EQ(rig.analytics.count(AnalyticsEvent::microBreakCompleted), c.completions);
        EXPECT_EQ(rig.analytics.count(AnalyticsEvent::microBreakDismissed), c.dismissals);
        EXPECT_EQ(rig.events().last(), QLatin1String(c.diagnostic));
        // The nudge's own countdown is gone: its seconds stand still.
        rig.advance(30);
        EXPECT_EQ(rig.vm->timeRemaining(), 14);
        EXPECT_EQ(rig.vm->microBreaksCompleted(), c.completed);

        // Three hours is long enough for a later nudge; after a pause or a switch-off none comes
        // and no job is left pending.
        rig.advance(3 * 3600);
        if (c.nextNudgeAfter > 0) {
            ASSERT_GE(rig.nudgeStarts.size(), 2u);
            // After Done or Dismiss the next interval counts from the action: 1206 + 1200 = 2406.
            EXPECT_EQ(rig.nudgeStarts[1], 1206 + c.nextNudgeAfter);
        } else {
            EXPECT_EQ(rig.nudgeStarts.size(), 1u);
            EXPECT_EQ(rig.runtime.pendingJobCount(), 0u);
        }
    }
}

TEST(MicroBreakCadence, APausedNudgeIsForgottenAndResumeStartsAFullInterval)
{
    MicroBreakRig rig;
    rig.vm->start();
    // Paused 10 s into the nudge; the 600 s paused count neither as completed nor as dismissed.
    rig.advance(1210);
    rig.vm->pause();
    rig.advance(600);
    EXPECT_EQ(rig.analytics.count(AnalyticsEvent::microBreakCompleted), 0);
    EXPECT_EQ(rig.analytics.count(AnalyticsEvent::microBreakDismissed), 0);

    // The resume at 1810 starts a full interval, so the next nudge comes at 1810 + 1200 = 3010.
    rig.vm->resume();
    EXPECT_EQ(rig.events().mid(rig.events().size() - 3),
              (QStringList{"micro_break.resume_requested", "micro_break.resumed", "micro_break.scheduled"}));
    rig.advance(1199);
    EXPECT_FALSE(rig.vm->isNudging());
    rig.advance(1);
    EXPECT_TRUE(rig.vm->isNudging());
    EXPECT_EQ(rig.vm->timeRemaining(), 20);
    EXPECT_EQ(rig.nudgeStarts, (std::vector<double>{1200, 3010}));
}

TEST(MicroBreakCadence, EveryResumeRestartsTheInterval)
{
    // Quiet hours and sleep may both resume: each starts the interval afresh.
    MicroBreakRig rig;
    // Resuming while running restarts the countdown: the resume at 1000 moves the nudge to 2200,
    // and the last resume at 2000 moves it again to 3200.
    rig.vm->start();
    rig.advance(1000);
    rig.vm->resume();
    rig.advance(1000);
    rig.vm->pause();
    rig.vm->resume();
    rig.vm->resume();
    rig.advance(1200);
    EXPECT_EQ(rig.nudgeStarts, (std::vector<double>{3200}));
}

TEST(MicroBreakCadence, ResumeIsIgnoredBeforeStartAndWhileSwitchedOff)
{
    struct Case {
        const char *name;
        std::function<void(MicroBreakVM &)> before;
        const char *reason;
    };
    // A resume before start, even after a pause, or while switched off, is logged with a reason
    // and changes nothing.
    const Case cases[] = {
        {"NotStarted", [](MicroBreakVM &) {}, "not_started"},
        {"NotStartedAfterAPause", [](MicroBreakVM &vm) { vm.pause(); }, "not_started"},
        {"Disabled",
         [](MicroBreakVM &vm) {
             vm.configure(false, 20);
             vm.start();
             vm.pause();
         },
         "disabled"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MicroBreakRig rig;
        c.before(*rig.vm);
        rig.vm->resume();
        EXPECT_EQ(rig.last(QStringLiteral("micro_break.resume_ignored"), QStringLiteral("reason")),
                  QLatin1String(c.reason));
        EXPECT_FALSE(rig.vm->isPaused());
        EXPECT_EQ(rig.runtime.pendingJobCount(), 0u);
        // Two hours pass with no nudge, confirming nothing was scheduled.
        rig.advance(2 * 3600);
        EXPECT_TRUE(rig.nudgeStarts.empty());
    }
}

TEST(MicroBreakCadence, ScheduleSkippedNamesWhatHoldsItBack)
{
    struct Case {
        const char *name;
        std::function<void(MicroBreakVM &)> act;
        const char *reason;
    };
    // Each case reaches a point where scheduling is refused: switched off, a dismiss before start,
    // or a dismiss while paused.
    const Case cases[] = {
        {"Disabled",
         [](MicroBreakVM &vm) {
             vm.configure(false, 20);
             vm.start();
         },
         "disabled"},
        {"NotStarted", [](MicroBreakVM &vm) { vm.dismiss(); }, "not_started"},
        {"Paused",
         [](MicroBreakVM &vm) {
             vm.start();
             vm.pause();
             vm.dismiss();
         },
         "paused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MicroBreakRig rig;
        c.act(*rig.vm);
        EXPECT_EQ(rig.last(QStringLiteral("micro_break.schedule_skipped"), QStringLiteral("reason")),
                  QLatin1String(c.reason));
        EXPECT_EQ(rig.runtime.pendingJobCount(), 0u);
    }
}

// Settings changed ten minutes into a 20-minute countdown.
TEST(MicroBreakCadence, ConfigureRestartsOnlyOnARealChange)
{
    struct Case {
        const char *name;
        bool enabled;
        int interval;
        int expectedInterval;
        const char *shouldReschedule;
        double firstNudgeAt; // 0: none within three hours
    };
    // Ten minutes in, unchanged settings keep the old countdown, so the nudge stays at 1200; any
    // change restarts from 600: 30 minutes gives 2400, and 0, -5 or 1 become one minute, giving
    // 660; switching off gives none.
    const Case cases[] = {
        {"SameValues", true, 20, 20, "false", 1200},
        {"ThirtyMinutes", true, 30, 30, "true", 600 + 1800},
        {"ZeroIsOneMinute", true, 0, 1, "true", 600 + 60},
        {"NegativeIsOneMinute", true, -5, 1, "true", 600 + 60},
        {"OneMinute", true, 1, 1, "true", 600 + 60},
        {"Off", false, 20, 20, "true", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MicroBreakRig rig;
        rig.vm->start();
        rig.advance(600);
        rig.vm->configure(c.enabled, c.interval);
        EXPECT_EQ(rig.vm->intervalMinutes(), c.expectedInterval);
        EXPECT_EQ(rig.vm->isEnabled(), c.enabled);
        EXPECT_EQ(rig.last(QStringLiteral("micro_break.configured"), QStringLiteral("configured_interval_minutes")),
                  QString::number(c.expectedInterval));
        EXPECT_EQ(rig.last(QStringLiteral("micro_break.configured"), QStringLiteral("should_reschedule")),
                  QLatin1String(c.shouldReschedule));
        rig.advance(3 * 3600);
        if (c.firstNudgeAt > 0) {
            ASSERT_FALSE(rig.nudgeStarts.empty());
            EXPECT_EQ(rig.nudgeStarts.front(), c.firstNudgeAt);
        } else {
            EXPECT_TRUE(rig.nudgeStarts.empty());
        }
    }
}

TEST(MicroBreakCadence, SwitchingBackOnResumesTheCadenceButNotWhilePaused)
{
    MicroBreakRig rig;
    rig.vm->start();
    // Off at once and on again at 600 s, the countdown restarts from then, so the nudge comes at
    // 1800.
    rig.vm->configure(false, 20);
    rig.advance(600);
    rig.vm->configure(true, 20);
    rig.advance(1200);
    EXPECT_EQ(rig.nudgeStarts, (std::vector<double>{1800}));
    // The dismiss schedules the next nudge, and the pause right after it drops that schedule.
    rig.vm->dismiss();

    // Changed while paused: nothing is scheduled until the resume.
    rig.vm->pause();
    // A change made while paused schedules nothing; the resume at 5400 starts the new 5-minute
    // interval, so the nudge comes at 5700.
    rig.vm->configure(true, 5);
    rig.advance(3600);
    EXPECT_EQ(rig.nudgeStarts.size(), 1u);
    rig.vm->resume();
    rig.advance(300);
    EXPECT_EQ(rig.nudgeStarts.back(), 1800 + 3600 + 300);
}

TEST(MicroBreakCadence, AnEmptyEyeExercisePoolShowsThePlainAdvice)
{
    // With an empty pool there is no exercise, and the instruction falls back to fixed advice.
    MicroBreakRig rig(0);
    rig.vm->start();
    rig.advance(1200);
    ASSERT_TRUE(rig.vm->isNudging());
    EXPECT_FALSE(rig.vm->currentExercise().has_value());
    EXPECT_EQ(rig.vm->instruction(), QStringLiteral("Look at something 20 feet away"));
}

TEST(MicroBreakCadence, NudgeFlagIsAnnouncedOncePerChange)
{
    MicroBreakRig rig;
    // Only real changes are announced: true when the nudge starts, false when switching off ends
    // it; the pause with no nudge and the repeated configure emit nothing.
    QSignalSpy flag(rig.vm.get(), &MicroBreakVM::isNudgingChanged);
    rig.vm->start();
    rig.vm->pause();  // not nudging: no change
    rig.vm->resume();
    rig.advance(1200);
    rig.vm->configure(false, 20);
    rig.vm->configure(false, 20);
    ASSERT_EQ(flag.count(), 2);
    EXPECT_TRUE(flag.at(0).at(0).toBool());
    EXPECT_FALSE(flag.at(1).at(0).toBool());
}

TEST(MicroBreakCadence, AViewModelThatGoesLeavesNoJobBehind)
{
    MicroBreakRig rig;
    rig.vm->start();
    rig.advance(1205);
    // Midway through a nudge jobs are pending; destroying the view model removes them, so
    // advancing later runs nothing against a deleted object.
    ASSERT_GT(rig.runtime.pendingJobCount(), 0u);
    rig.vm.reset();
    EXPECT_EQ(rig.runtime.pendingJobCount(), 0u);
    rig.advance(3600);
}

TEST(MicroBreakProgress, FillsAsTheNudgeRunsOut)
{
    // The cases fit (20 − remaining) / 20 held within 0 to 1: 10 gives 0.5, 15 gives 0.25, 25
    // gives 0 and -1 gives 1.
    const std::pair<double, double> cases[] = {{20, 0}, {10, 0.5}, {0, 1}, {25, 0}, {-1, 1}, {15, 0.25}};
    for (const auto &[remaining, progress] : cases)
        EXPECT_DOUBLE_EQ(MicroBreakVM::nudgeProgress(remaining), progress) << remaining;
}

TEST(MicroBreakAlertStyleTest, StoredStyleIsReadAndRepaired)
{
    struct Case {
        const char *name;
        std::optional<PreferenceValue> stored;
        MicroBreakAlertStyle expected;
        std::optional<PreferenceValue> afterwards; // what the store holds then
    };
    // An absent value reads as floating and is not written; a stored value other than exactly
    // "floating" or "notification", including wrong case, empty or non-text, reads as floating and
    // is overwritten with "floating".
    const Case cases[] = {
        {"Absent", std::nullopt, MicroBreakAlertStyle::floating, std::nullopt},
        {"Floating", QStringLiteral("floating"), MicroBreakAlertStyle::floating, QStringLiteral("floating")},
        {"Notification", QStringLiteral("notification"), MicroBreakAlertStyle::notification,
         QStringLiteral("notification")},
        {"Unknown", QStringLiteral("popup"), MicroBreakAlertStyle::floating, QStringLiteral("floating")},
        {"WrongCase", QStringLiteral("Notification"), MicroBreakAlertStyle::floating, QStringLiteral("floating")},
        {"Empty", QString(), MicroBreakAlertStyle::floating, QStringLiteral("floating")},
        {"NotText", qint64(1), MicroBreakAlertStyle::floating, QStringLiteral("floating")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PreferencesStore preferences;
        if (c.stored)
            preferences.setValue(kMicroBreakAlertStyleKey, *c.stored);
        QSignalSpy writes(&preferences, &PreferencesStore::changed);
        EXPECT_EQ(persistedMicroBreakAlertStyle(preferences), c.expected);
        EXPECT_EQ(preferences.value(kMicroBreakAlertStyleKey), c.afterwards);
        // A valid value is left alone; a repaired one is written once.
        EXPECT_EQ(writes.count(), c.stored && c.stored != c.afterwards ? 1 : 0);
        // A second read after the repair gives the same style.
        EXPECT_EQ(persistedMicroBreakAlertStyle(preferences), c.expected);
    }
    EXPECT_EQ(label(MicroBreakAlertStyle::floating), QStringLiteral("Floating reminder"));
    EXPECT_EQ(label(MicroBreakAlertStyle::notification), QStringLiteral("System notification"));
}
