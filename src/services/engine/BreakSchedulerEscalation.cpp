// From the end of the countdown to the break: the wait for a pause in typing,
// the escalation steps, and the user's ways out (snooze, skip, bypass).

#include "services/engine/BreakScheduler.h"

#include "runtime/Runtime.h"
#include "services/engine/CircadianEngine.h"
#include "services/observability/ObservabilityFormat.h"
#include "services/ports/SkipPolicy.h"
#include "services/ports/SnoozeAllowance.h"
#include "services/ports/SoundCues.h"
#include "services/system/IdleDetector.h"

#include <memory>

namespace stirwell {

namespace {
// The due wait: up to three minutes for five seconds without input.
constexpr double kNaturalPauseThreshold = 5;
constexpr double kNaturalPausePoll = 1;
constexpr double kNaturalPauseTimeout = 180;

// These are base lengths that the circadian engine adjusts, except the hard block's. Unchanged, a
// run that is never snoozed waits 120 s in the nudge, 120 s in the soft block and 180 s in the
// firm block, so the hard block begins 420 s after the due wait ends.
constexpr double kNudgeDelay = 120;
constexpr double kSoftBlockDelay = 120;
constexpr double kFirmBlockDelay = 180;
// The hard block is never adjusted: it hands over to the break timer after half a second.
constexpr double kHardBlockDelay = 0.5;
constexpr double kEscalationStep = 1;
// A snooze restarts the countdown at this fixed 600 s and does not pass it through adjustInterval.
constexpr double kSnoozePostponement = 600;
} // namespace

// Called from inside the countdown job's own tick when the time runs out. The wait job then takes
// over m_countdownTask, so anything that cancels the countdown task also cancels the wait.
void BreakScheduler::transitionToDue()
{
    logTimerDiagnostic(QStringLiteral("scheduler.due_wait_started"));
    if (!transition(BreakState::due))
        return;
    // This cancels the countdown loop that is running this call, so it cannot reach zero again
    // while the wait runs.
    m_countdownTask.cancel();
    // The detector may answer before it returns (the user is already idle);
    // that answer is acted on only once the wait is held in its field, so the
    // nudge never runs inside the call that installs the wait.
    struct Wait {
        bool installed = false;
        std::optional<bool> earlyAnswer;
    };
    auto wait = std::make_shared<Wait>();
    // Either answer leads to the nudge: the flag passed to finishDueWait only goes into the
    // diagnostic.
    Job job = m_idleDetector.waitForNaturalPause(kNaturalPauseThreshold, kNaturalPausePoll, kNaturalPauseTimeout,
                                                 [this, wait](bool found) {
                                                     if (!wait->installed) {
                                                         wait->earlyAnswer = found;
                                                         return;
                                                     }
                                                     finishDueWait(found);
                                                 });
    // The job is stored before the early answer is replayed. A cancel of m_countdownTask made
    // during finishDueWait then reaches this wait.
    m_countdownTask = std::move(job);
    wait->installed = true;
    if (wait->earlyAnswer)
        finishDueWait(*wait->earlyAnswer);
}

void BreakScheduler::finishDueWait(bool naturalPauseFound)
{
    logTimerDiagnostic(QStringLiteral("scheduler.due_wait_finished"),
                       {{QStringLiteral("natural_pause_found"), boolString(naturalPauseFound)}});
    transitionToNudge();
}

// The leftover job of the previous step is cancelled first, so it cannot fire a second transition
// once this step is running.
void BreakScheduler::transitionToNudge()
{
    m_escalationTask.cancel();
    const bool allowed = m_snoozeBudget.canSnooze();
    if (!allowed) {
        // Without a snooze left the two steps that could be snoozed away are
        // skipped.
        logTimerDiagnostic(QStringLiteral("scheduler.nudge_skipped"),
                           {{QStringLiteral("reason"), QStringLiteral("no_snoozes_available")}});
        // Without snoozes the nudge and the soft block are skipped. Post-meeting breaks also enter
        // here, so they can jump straight to the firm block.
        transitionToFirmBlock();
        return;
    }
    // While a pause holds, the transition is refused and the method returns before the sound plays
    // or a job starts.
    if (!transition(BreakState::nudge))
        return;
    m_soundService.playNudge();
    const double delay = m_circadianEngine.adjustEscalation(kNudgeDelay);
    logTimerDiagnostic(QStringLiteral("scheduler.nudge_started"),
                       {{QStringLiteral("escalation_delay_seconds"), diagnosticSecondsString(delay)}});
    startEscalationCountdown(delay, [this] { transitionToSoftBlock(); });
}

void BreakScheduler::transitionToSoftBlock()
{
    if (!transition(BreakState::softBlock))
        return;
    m_soundService.playBreakStart();
    // Cancelled after the transition, because this call runs inside the nudge's escalation job.
    m_escalationTask.cancel();
    const double delay = m_circadianEngine.adjustEscalation(kSoftBlockDelay);
    logTimerDiagnostic(QStringLiteral("scheduler.soft_block_started"),
                       {{QStringLiteral("escalation_delay_seconds"), diagnosticSecondsString(delay)}});
    startEscalationCountdown(delay, [this] { transitionToFirmBlock(); });
}

void BreakScheduler::transitionToFirmBlock()
{
    if (!transition(BreakState::firmBlock))
        return;
    // When reached directly from transitionToNudge, there may be no escalation job left to cancel
    // here.
    m_escalationTask.cancel();
    const double delay = m_circadianEngine.adjustEscalation(kFirmBlockDelay);
    logTimerDiagnostic(QStringLiteral("scheduler.firm_block_started"),
                       {{QStringLiteral("escalation_delay_seconds"), diagnosticSecondsString(delay)}});
    startEscalationCountdown(delay, [this] { transitionToHardBlock(); });
}

void BreakScheduler::transitionToHardBlock()
{
    if (!transition(BreakState::hardBlock))
        return;
    logTimerDiagnostic(QStringLiteral("scheduler.hard_block_started"));
    // The delay is kept in m_escalationTask, so a pause or a reset that lands within the half
    // second stops the break from starting.
    m_escalationTask = m_runtime.after(kHardBlockDelay, [this] { startBreakTimer(); });
}

// Counts down in whole one-second steps and shows the remainder through
// setEscalationTimeRemaining. For example, 2.5 s ticks to 1.5, then 0.5, then -0.5, so the next
// step runs after three ticks and the display is set back to 0.
void BreakScheduler::startEscalationCountdown(double seconds, std::function<void()> then)
{
    setEscalationTimeRemaining(seconds);
    logTimerDiagnostic(QStringLiteral("scheduler.escalation_countdown_started"),
                       {{QStringLiteral("escalation_duration_seconds"), diagnosticSecondsString(seconds)}});
    auto finish = [this, then = std::move(then)] {
        setEscalationTimeRemaining(0);
        logTimerDiagnostic(QStringLiteral("scheduler.escalation_countdown_finished"));
        then(); // the next step replaces this job
    };
    // A delay of zero or less runs the next step at once, synchronously, with no job created.
    if (seconds <= 0) {
        finish();
        return;
    }
    m_escalationTask = m_runtime.every(kEscalationStep, [this, finish = std::move(finish)] {
        setEscalationTimeRemaining(m_escalationTimeRemaining - kEscalationStep);
        if (m_escalationTimeRemaining > 0)
            return;
        finish();
    });
}

// Restarts a step at its full adjusted delay: the time the step had already run before a pause is
// not carried over. Any other state does nothing.
void BreakScheduler::reenterEscalation(BreakState step)
{
    switch (step) {
    case BreakState::nudge: transitionToNudge(); break;
    case BreakState::softBlock: transitionToSoftBlock(); break;
    case BreakState::firmBlock: transitionToFirmBlock(); break;
    case BreakState::hardBlock: transitionToHardBlock(); break;
    default: break;
    }
}

// Cancels the running timers before counting. The new countdown uses the full adjusted interval
// with no credit for time since the last break.
void BreakScheduler::resetToCounting()
{
    logTimerDiagnostic(QStringLiteral("scheduler.reset_to_counting"));
    cancelActiveTimers();
    startCounting();
}

// The user's ways out --------------------------------------------------------------

void BreakScheduler::snooze()
{
    // Ignored while paused or before start(). Unlike confirmSkip, a snooze does not check the
    // mode.
    if (m_state == BreakState::paused || !m_isActive)
        return;
    m_snoozeBudget.configure(m_currentMode);
    (void)m_snoozeBudget.useSnooze();
    m_streakTracker.recordSnooze(m_currentMode);
    emit outcomeRecorded();
    // Read after the snooze is spent, so the reported count already includes this one.
    const int remaining = m_snoozeBudget.snoozesRemaining();
    track(AnalyticsEvent::breakSnoozed, {{AnalyticsProperty::snoozesRemaining, QString::number(remaining)}});
    logTimerDiagnostic(QStringLiteral("scheduler.snoozed"),
                       {{QStringLiteral("snoozes_remaining"), QString::number(remaining)}});
    cancelActiveTimers();
    // A plain ten minutes, without the time-of-day factor.
    startCountdownWith(kSnoozePostponement);
}

void BreakScheduler::confirmSkip(CommitmentMode mode)
{
    // Modes that allow no skips per day make this a no-op.
    if (m_state == BreakState::paused || maxSkipsPerDay(mode) == 0 || !m_isActive)
        return;
    // The tier returned here drives both the streak-broken analytics flag and the streak-lost
    // sound.
    const SkipTier tier = m_skipFriction.recordSkip();
    m_streakTracker.recordSkip(mode);
    emit outcomeRecorded();
    const QString breaks = boolString(breaksStreak(tier));
    track(AnalyticsEvent::breakSkipped, {{AnalyticsProperty::mode, rawValue(mode)},
                                         {AnalyticsProperty::skipTier, reportedName(tier)},
                                         {AnalyticsProperty::skipBreaksStreak, breaks}});
    logTimerDiagnostic(QStringLiteral("scheduler.break_skipped"),
                       {{QStringLiteral("skip_tier"), reportedName(tier)},
                        {QStringLiteral("skip_breaks_streak"), breaks}});
    if (breaksStreak(tier))
        m_soundService.playStreakLost();
    resetToCounting();
}

void BreakScheduler::emergencyBypass(CommitmentMode mode)
{
    // Unlike snooze and skip, this runs even while paused or before start(), because it clears the
    // pause state first.
    clearAllPauseState();
    m_streakTracker.recordEmergencyBypass(mode);
    emit outcomeRecorded();
    track(AnalyticsEvent::breakEmergencyBypass, {{AnalyticsProperty::mode, rawValue(mode)}});
    logTimerDiagnostic(QStringLiteral("scheduler.emergency_bypass"), {{QStringLiteral("mode"), rawValue(mode)}});
    if (!m_isActive) {
        // Before start() nothing runs; the engine only leaves its pause.
        transition(BreakState::counting);
    } else {
        // The idle monitor is restarted because a pause that was just cleared would have cancelled
        // it along with the other tasks.
        resetToCounting();
        startIdleMonitor();
    }
    // The bypass ends this break or pause, not the night: quiet hours still
    // in force hold the engine again.
    reassertQuietHours();
}

} // namespace stirwell
