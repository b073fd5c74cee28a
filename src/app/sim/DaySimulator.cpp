/*
 * Runs a parsed scenario against the real break scheduler, habit services, eye-break view model
 * and session wiring, all on a VirtualRuntime whose clock moves only when the step loop advances
 * it. The notification server, sound player and dashboard uploader are replaced by printers that
 * write through one shared Printer, so every line carries the virtual local time. Each step moves
 * the clock to its moment, applies one action through the engine's own methods, then runs due
 * jobs. After the last step the clock moves to the scenario's end and today's record is
 * summarised. State changes are queued and printed from a zero-delay job.
 */
#include "app/sim/DaySimulator.h"

#include "app/core/MicroBreakRouter.h"
#include "app/core/SessionWiring.h"
#include "app/core/StartupSettings.h"
#include "features/microbreak/MicroBreakVM.h"
#include "runtime/virtual/VirtualRuntime.h"
#include "services/engine/BreakScheduler.h"
#include "services/engine/CircadianEngine.h"
#include "services/habits/DailyCommitment.h"
#include "services/habits/ExerciseDatabase.h"
#include "services/habits/HabitServices.h"
#include "services/habits/RandomSource.h"
#include "services/observability/AnalyticsSink.h"
#include "services/observability/TimerDiagnosticsLogger.h"
#include "services/ports/DashboardUploader.h"
#include "services/system/IdleDetector.h"
#include "services/system/NotificationServer.h"
#include "services/system/NotificationService.h"
#include "services/system/SoundPlayer.h"
#include "services/system/SoundService.h"
#include "services/storage/FilePreferencesStore.h"
#include "services/storage/PreferencesStore.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cmath>
#include <memory>

namespace stirwell::sim {

namespace {

// Prints every line with the local time of the virtual clock.
class Printer {
public:
    // Holds references only: the runtime and the stream must outlive the printer, as they do in
    // runScenario, where both exist before it.
    Printer(const Runtime &runtime, QTextStream &out)
        : m_runtime(runtime)
        , m_out(out)
    {
    }
    void line(const QString &text)
    {
        // Only the time of day is printed, in the scenario's calendar, so lines from different
        // days of a multi-day scenario carry no date.
        m_out << m_runtime.calendar().localDateTime(m_runtime.now()).toString(QStringLiteral("HH:mm:ss")) << ' '
              << text << '\n';
    }

private:
    const Runtime &m_runtime;
    QTextStream &m_out;
};

class PrintingNotificationServer final : public NotificationServer {
public:
    explicit PrintingNotificationServer(Printer &printer)
        : m_printer(printer)
    {
    }
    // Prints the request and replies at once, before returning, with ids 1, 2, 3 and so on in call
    // order; the pre-increment keeps 0 out of the ids.
    void notify(const NotificationRequest &request, std::function<void(std::optional<uint>)> reply) override
    {
        m_printer.line(QStringLiteral("notification \"%1\" \"%2\"").arg(request.title, request.body));
        reply(++m_lastId);
    }
    // Reports the server as available, at once, on every call.
    void checkAvailable(std::function<void(bool)> reply) override { reply(true); }

private:
    Printer &m_printer;
    uint m_lastId = 0;
};

class PrintingSoundPlayer final : public SoundPlayer {
public:
    explicit PrintingSoundPlayer(Printer &printer)
        : m_printer(printer)
    {
    }
    bool playFile(const QString &path) override
    {
        // completeBaseName drops the directory and only the last suffix: "/sounds/chime.ogg"
        // prints as "sound chime". Reports every play as done.
        m_printer.line(QStringLiteral("sound ") + QFileInfo(path).completeBaseName());
        return true;
    }
    bool playThemeSound(const QString &eventId) override
    {
        m_printer.line(QStringLiteral("sound ") + eventId);
        return true;
    }

private:
    Printer &m_printer;
};

class PrintingDashboard final : public DashboardUploader {
public:
    explicit PrintingDashboard(Printer &printer)
        : m_printer(printer)
    {
    }
    void syncToday(const DailyRecord &record, int microBreaks) override
    {
        // Prints the record's counters as handed over, with the micro-break count given beside
        // them.
        m_printer.line(QStringLiteral("dashboard upload %1 completed=%2 due=%3 skipped=%4 micro=%5")
                           .arg(record.date)
                           .arg(record.sessionsCompleted)
                           .arg(record.sessionsDue)
                           .arg(record.sessionsSkipped)
                           .arg(microBreaks));
    }

private:
    Printer &m_printer;
};

// The seconds worth showing with a state: what is left of the countdown,
// the escalation step or the break.
double secondsLeft(const BreakScheduler &scheduler)
{
    // Picks the clock that matters for the state: the break's remaining time while it runs or has
    // completed, the escalation step's remaining time while the break screen shows its controls,
    // otherwise the countdown to the next break.
    const BreakState s = scheduler.state();
    if (s == BreakState::breakActive || s == BreakState::completed)
        return scheduler.breakTimeRemaining();
    if (showsControls(s))
        return scheduler.escalationTimeRemaining();
    return scheduler.timeRemaining();
}

} // namespace

void runScenario(const Scenario &scenario, const SimulatorOptions &options, QTextStream &out)
{
    // The clock starts at the scenario's first moment and stays there until the step loop advances
    // it.
    VirtualRuntime runtime(scenario.start, scenario.calendar);
    Printer printer(runtime, out);

    std::unique_ptr<PreferencesStore> preferencesStore;
    // With no file the preferences live in memory and are lost when the run ends.
    if (options.preferencesFile.isEmpty()) {
        preferencesStore = std::make_unique<PreferencesStore>();
    } else {
        auto fileStore = std::make_unique<FilePreferencesStore>(options.preferencesFile);
        // A file that fails to load is reported on stderr, and the run goes on with the store as
        // it is.
        if (!fileStore->loadProblem().isEmpty())
            QTextStream(stderr) << "stirwell-sim: " << fileStore->loadProblem() << "\n";
        preferencesStore = std::move(fileStore);
    }
    PreferencesStore &preferences = *preferencesStore;
    // Set before the logger is created from these preferences, so diagnostics are on in every run,
    // whatever the preferences file holds.
    preferences.setBool(TimerDiagnosticsLogger::kEnabledKey, true);
    TimerDiagnosticsLogger diagnostics(preferences, runtime, options.dataDirectory);

    // Without a given seed one is drawn from the global generator; either way a single seeded
    // generator feeds the habit services, so a fixed seed repeats their choices.
    const quint32 seed = options.seed.value_or(QRandomGenerator::global()->generate());
    QRandomGenerator generator(seed);
    HabitServices habits(runtime, preferences, options.dataDirectory, randomSourceFrom(generator));

    // Idle periods of the scenario; outside them the user is typing.
    double idleFrom = -1;
    // Both ends at -1 make the window empty: no clock value is both at least -1 and below -1.
    double idleUntil = -1;
    // Reports the seconds since the idle window opened while the clock is inside it, else 0.
    // Example: "idle 300" at 10:00:00 reads 120 at 10:02:00 and 0 from 10:05:00 on.
    IdleDetector idleDetector(runtime, [&] {
        const double now = runtime.now();
        return now >= idleFrom && now < idleUntil ? now - idleFrom : 0.0;
    });

    PrintingSoundPlayer soundPlayer(printer);
    SoundService sounds(soundPlayer, preferences, QString());
    PrintingNotificationServer notificationServer(printer);
    NotificationService notifications(notificationServer, preferences, runtime);
    notifications.requestPermission();
    PrintingDashboard dashboard(printer);
    CircadianEngine circadian(runtime);
    NoOpAnalyticsSink analytics;

    BreakScheduler scheduler(runtime, idleDetector, habits.snoozeBudget(), habits.skipFriction(),
                             habits.streakTracker(), sounds, circadian, dashboard, notifications, analytics,
                             &diagnostics);

    SessionWiring wiring;
    wiring.setScheduler(&scheduler);
    // Quiet-hour changes from the scheduler are passed to the wiring, which the eye-break router
    // is attached to below.
    scheduler.onQuietHoursChanged = [&wiring](bool inside) { wiring.quietHoursChanged(inside); };

    // The eye-break cadence, wired as the application wires it. Its exercises
    // draw from a generator of their own, so that the engine's choices stay
    // those of the same seed without it.
    const quint32 eyeSeed[] = {seed, 0xE7E};
    // The second word only makes this stream differ from the engine's generator; the first ties it
    // to the run's seed, so eye-break exercises repeat too.
    QRandomGenerator eyeGenerator(eyeSeed, 2);
    MicroBreakVM microBreaks(runtime,
                             ExerciseProvider(ExerciseDatabase::load(ExerciseDatabase::kBundledPath),
                                              randomSourceFrom(eyeGenerator)),
                             analytics, &diagnostics);
    // No panel or menu bar exists here, so only the nudge notification is wired; the other
    // callbacks stay empty.
    MicroBreakRouter microBreakRouter(
        runtime, microBreaks, preferences,
        {.presenting = {},
         .setMenuBarNudging = {},
         .showPanel = {},
         .hidePanel = {},
         .sendNudgeNotification = [&notifications] { notifications.sendMicroBreakNudge(); }});
    // The router follows the scheduler's state, hears session events through the wiring and
    // records completed eye breaks in the streak tracker.
    microBreakRouter.followScheduler(scheduler);
    microBreakRouter.attach(wiring);
    microBreakRouter.recordCompletionsIn(habits.streakTracker());
    // Prints only when a nudge begins, not when it ends.
    QObject::connect(&microBreaks, &MicroBreakVM::isNudgingChanged, [&](bool nudging) {
        if (nudging)
            printer.line(QStringLiteral("eye-break nudge"));
    });
    QObject::connect(&microBreaks, &MicroBreakVM::acknowledged, [&](const QString &source) {
        printer.line(QStringLiteral("eye-break completed ") + source);
    });
    QObject::connect(&microBreaks, &MicroBreakVM::dismissed,
                     [&] { printer.line(QStringLiteral("eye-break dismissed")); });

    std::optional<UpcomingMeeting> upcoming;
    // A meeting is offered only while its start is still ahead. Example: "upcoming 600" at
    // 10:00:00 is offered until 10:10:00 and then reads as none, without being cleared.
    scheduler.upcomingMeetingProvider = [&]() -> std::optional<UpcomingMeeting> {
        if (upcoming && upcoming->start > runtime.now())
            return upcoming;
        return std::nullopt;
    };

    // When the break screen came up, for the skip control's wait.
    std::optional<double> breakScreenShownAt;
    // State lines are printed once the step that changed the state is done,
    // so that the seconds shown are those the new state starts with.
    QList<std::pair<BreakState, BreakState>> pendingStateLines;
    Job flushStateLines;
    // The break screen's moment is set only when the overlay first becomes visible, kept while it
    // stays visible and cleared once it is hidden, so the skip wait counts from the screen's first
    // appearance.
    QObject::connect(&scheduler, &BreakScheduler::stateChanged, [&](BreakState now, BreakState before) {
        if (isOverlayVisible(now) && !isOverlayVisible(before))
            breakScreenShownAt = runtime.now();
        else if (!isOverlayVisible(now))
            breakScreenShownAt.reset();
        pendingStateLines.append({before, now});
        // One zero-delay job serves every change made during a step. Each line of the batch shows
        // the break type and seconds read when the job runs, so several changes in one step all
        // show the final state's figures.
        if (!flushStateLines.isActive()) {
            flushStateLines = runtime.after(0, [&] {
                for (const auto &[from, to] : std::as_const(pendingStateLines))
                    printer.line(QStringLiteral("%1 -> %2 %3 %4s")
                                     .arg(rawValue(from), rawValue(to), rawValue(scheduler.currentBreakType()))
                                     .arg(std::llround(secondsLeft(scheduler))));
                // Emptied after printing so the next batch starts fresh.
                pendingStateLines.clear();
            });
        }
    });

    Job postMeetingBreak;
    // Checks in the order the break screen would: controls up and screen shown, a skip allowed,
    // the tier's wait over since the screen appeared, then the phrase except in tier 1. Example:
    // for a 30 s wait and a screen shown at 10:00:00, a skip at 10:00:20 is refused for the wait.
    auto attemptSkip = [&](const QString &phrase) {
        // Read before the checks because the refusal messages name the tier and its wait.
        const SkipTier tier = scheduler.getSkipFrictionTier();
        if (!showsControls(scheduler.state()) || !breakScreenShownAt) {
            printer.line(QStringLiteral("skip refused: no break screen with skip controls"));
        } else if (!scheduler.canSkip()) {
            printer.line(QStringLiteral("skip refused: no skip allowed (%1)").arg(reportedName(tier)));
        } else if (runtime.now() - *breakScreenShownAt < waitSeconds(tier)) {
            printer.line(QStringLiteral("skip refused: the %1 s wait is not over").arg(waitSeconds(tier)));
        } else if (tier != SkipTier::tier1 && !scheduler.validateSkipChallenge(phrase)) {
            printer.line(QStringLiteral("skip refused: the phrase does not match"));
        } else {
            scheduler.confirmSkip(scheduler.currentMode());
        }
    };

    for (const ScenarioStep &step : scenario.steps) {
        // Moves the virtual clock to the step's moment before its action is applied.
        runtime.advanceTo(step.at);
        const QString &a = step.action;
        if (a == QLatin1String("pref")) {
            // The parser has stored a value for every "pref" step.
            preferences.setValue(step.args[0], *step.value);
        } else if (a == QLatin1String("launch")) {
            applyStoredSettingsAndStart(preferences, runtime, scheduler, microBreakRouter.startupControl());
        } else if (a == QLatin1String("commit")) {
            // The parser has already rejected unknown modes, so the optional holds a value here.
            const CommitmentMode mode = *fromRawValue<CommitmentMode>(step.args[0]);
            // Saved as a commitment made now, locked until the hour the preferences give, before
            // the scheduler takes the mode.
            DailyCommitment commitment;
            commitment.mode = mode;
            commitment.date = DailyCommitment::todayString(runtime);
            commitment.lockedUntilHour = DailyCommitment::lockUntilHourPreference(preferences);
            commitment.committedAt = runtime.now();
            DailyCommitment::save(commitment, preferences);
            scheduler.configure(mode);
        } else if (a == QLatin1String("idle")) {
            // A new idle window replaces any earlier one, starting at this step's moment.
            idleFrom = runtime.now();
            idleUntil = idleFrom + step.args[0].toDouble();
        } else if (a == QLatin1String("sleep")) {
            // Jobs due before sleep run at the pre-sleep moment; the suspend then jumps the clock
            // by the given seconds before the wake is reported.
            wiring.machineWillSleep();
            runtime.runDue();
            runtime.suspend(step.args[0].toDouble());
            wiring.machineDidWake();
        } else if (a == QLatin1String("lock")) {
            wiring.screensLocked();
        } else if (a == QLatin1String("unlock")) {
            wiring.screensUnlocked();
        } else if (a == QLatin1String("meeting-start")) {
            // A new meeting cancels the post-meeting break still pending from an earlier one.
            postMeetingBreak.cancel();
            wiring.meetingStarted();
        } else if (a == QLatin1String("meeting-end")) {
            // Fractional minutes are truncated: "meeting-end 45.9" reports 45.
            const int minutes = static_cast<int>(step.args[0].toDouble());
            wiring.meetingEnded(minutes);
            // The post-meeting break is signalled 90 s after the meeting ends; minutes are
            // captured by value because the step's local goes out of scope.
            postMeetingBreak = runtime.after(90, [&wiring, minutes] { wiring.postMeetingBreakReady(minutes); });
        } else if (a == QLatin1String("upcoming")) {
            if (step.args[0] == QLatin1String("none"))
                upcoming.reset();
            else
                upcoming = UpcomingMeeting{runtime.now() + step.args[0].toDouble(), std::nullopt};
        } else if (a == QLatin1String("snooze")) {
            // As the break screen offers it: only with its controls up and
            // a snooze left today.
            if (!showsControls(scheduler.state()))
                printer.line(QStringLiteral("snooze refused: no break screen with a snooze control"));
            else if (!scheduler.canSnoozeBreak())
                printer.line(QStringLiteral("snooze refused: no snoozes left today"));
            else
                scheduler.snooze();
        } else if (a == QLatin1String("bypass")) {
            scheduler.emergencyBypass(scheduler.currentMode());
        } else if (a == QLatin1String("start-break")) {
            scheduler.startBreakTimer();
        } else if (a == QLatin1String("end-break")) {
            scheduler.completeBreak();
        } else if (a == QLatin1String("pause-for")) {
            // The argument is in minutes: "pause-for 15" pauses until 900 s after now.
            scheduler.pauseUntil(runtime.now() + step.args[0].toDouble() * 60, PauseReason::manual);
        } else if (a == QLatin1String("resume-manual")) {
            scheduler.resume(PauseReason::manual);
        } else if (a == QLatin1String("skip")) {
            // The phrase is the line's text after the action, as written.
            attemptSkip(step.rest);
        } else if (a == QLatin1String("eye-done")) {
            // Without a nudge showing, the step does nothing and prints nothing.
            if (microBreaks.isNudging())
                microBreaks.acknowledge(MicroBreakVM::kManualSource);
        } else if (a == QLatin1String("eye-dismiss")) {
            if (microBreaks.isNudging())
                microBreaks.dismiss();
        } else if (a == QLatin1String("quiet-hours")) {
            // The hours are passed as written; the parser has checked each is 0 to 23.
            scheduler.applyQuietHours(QuietHoursConfig{step.args[0] == QLatin1String("on"), step.args[1].toInt(),
                                                       step.args[2].toInt()});
        }
        // Runs what the step set off, including the state-line job, at the step's own moment.
        runtime.runDue();
    }
    // Steps after the last one run up to the scenario's end, so timers due before it still fire.
    runtime.advanceTo(scenario.end);
    runtime.runDue();

    // The summary is for the scheduler's mode at the end of the run.
    const DailyRecord today = habits.streakTracker().todayRecord(scheduler.currentMode());
    out << QStringLiteral("today %1 (%2): due %3, completed %4, skipped %5, emergency bypasses %6, snoozes %7, "
                          "natural breaks %8, streak %9\n")
               .arg(today.date, rawValue(today.mode))
               .arg(today.sessionsDue)
               .arg(today.sessionsCompleted)
               .arg(today.sessionsSkipped)
               .arg(today.emergencyBypasses)
               .arg(today.snoozesUsed)
               .arg(today.naturalBreaksDetected)
               .arg(habits.streakTracker().currentStreak() == 1
                        ? QStringLiteral("1 day")
                        : QStringLiteral("%1 days").arg(habits.streakTracker().currentStreak()));
}

} // namespace stirwell::sim
