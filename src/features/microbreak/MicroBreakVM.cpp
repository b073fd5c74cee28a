/*
 * Runs the eye-break cycle. A one-shot countdown of the configured interval is followed by a nudge
 * that ticks down once a second until the user acknowledges or dismisses it, or it runs out and
 * counts as acknowledged. start, acknowledge, dismiss, resume and a changed configure all lead
 * into scheduleNext. pause and a disabling configure cancel both runtime jobs. The enabled,
 * started and paused flags form the gate every scheduling path checks, and each step is reported
 * to analytics and the timer diagnostics log.
 */
#include "features/microbreak/MicroBreakVM.h"

#include "runtime/Runtime.h"
#include "services/observability/AnalyticsSink.h"
#include "services/observability/ObservabilityFormat.h"

#include <algorithm>
#include <memory>

namespace stirwell {

MicroBreakVM::MicroBreakVM(Runtime &runtime, ExerciseProvider exerciseProvider, AnalyticsSink &observability,
                           TimerDiagnosticsLogger *diagnostics, QObject *parent)
    : QObject(parent)
    , TimerDiagnosticEmitter(diagnostics)
    , m_runtime(runtime)
    , m_exerciseProvider(std::move(exerciseProvider))
    , m_observability(observability)
{
}

MicroBreakVM::~MicroBreakVM() = default;

QString MicroBreakVM::instruction() const
{
    if (m_currentExercise && !m_currentExercise->instruction.isEmpty())
        return m_currentExercise->instruction;
    return kDefaultInstruction;
}

QString MicroBreakVM::exerciseName() const
{
    return m_currentExercise ? m_currentExercise->name : QString();
}

double MicroBreakVM::nudgeProgress(double timeRemaining)
{
    // The share of the nudge that has elapsed, clamped to 0..1. With 5 of 20 seconds left it is
    // 0.75, and a negative remainder gives 1.
    return std::clamp(1.0 - timeRemaining / kNudgeSeconds, 0.0, 1.0);
}

// Operations --------------------------------------------------------------------

void MicroBreakVM::start()
{
    m_isPaused = false;
    m_hasStarted = true;
    m_observability.track(AnalyticsEvent::microBreakSchedulerStarted, microBreakProperties());
    logTimerDiagnostic(QStringLiteral("micro_break.started"));
    scheduleNext();
}

void MicroBreakVM::scheduleNext()
{
    // Logs the first gate that blocks scheduling, in this order, and returns before cancelling, so
    // an existing countdown is left in place.
    if (!m_isEnabled || !m_hasStarted || m_isPaused) {
        const QString reason = !m_isEnabled    ? QStringLiteral("disabled")
                               : !m_hasStarted ? QStringLiteral("not_started")
                                               : QStringLiteral("paused");
        logTimerDiagnostic(QStringLiteral("micro_break.schedule_skipped"), {{QStringLiteral("reason"), reason}});
        return;
    }
    // Cancelling first makes each call restart the full interval instead of leaving two countdowns
    // running.
    m_countdownTask.cancel();
    // For example, 15 minutes gives a 900-second countdown.
    const double seconds = m_intervalMinutes * 60.0;
    logTimerDiagnostic(QStringLiteral("micro_break.scheduled"),
                       {{QStringLiteral("countdown_interval_seconds"), diagnosticSecondsString(seconds)}});
    m_countdownTask = m_runtime.after(seconds, [this] {
        // The pause flag is checked again when the countdown fires, so no nudge opens while
        // paused.
        if (m_isPaused)
            return;
        triggerNudge();
    });
}

void MicroBreakVM::triggerNudge()
{
    // The exercise is picked and announced before the nudge shows, so instruction and exerciseName
    // are already current when isNudgingChanged fires.
    m_currentExercise = m_exerciseProvider.nextMicro();
    emit currentExerciseChanged();
    setTimeRemaining(kNudgeSeconds);
    setNudging(true);
    m_observability.track(AnalyticsEvent::microBreakShown, microBreakProperties());
    logTimerDiagnostic(QStringLiteral("micro_break.nudge_started"));

    // Twenty one-second ticks; after the last, the nudge ends by itself.
    auto ticks = std::make_shared<int>(0);
    m_nudgeTask = m_runtime.repeatWhile(1.0, [this, ticks] {
        if (m_isPaused)
            return false;
        // Time is lowered before the count check. Starting from 20, the twentieth tick leaves 0
        // and then acknowledges with the timer as the source.
        setTimeRemaining(m_timeRemaining - 1);
        if (++*ticks < static_cast<int>(kNudgeSeconds))
            return true;
        acknowledge(kTimerSource); // cancels this job
        return false;
    });
}

// A user acknowledgement and a nudge running out both land here. Each counts as a completed break
// and starts the next countdown, and the acknowledged signal is emitted last, after rescheduling.
void MicroBreakVM::acknowledge(const QString &source)
{
    setNudging(false);
    ++m_microBreaksCompleted;
    emit microBreaksCompletedChanged();
    m_nudgeTask.cancel();
    m_observability.track(AnalyticsEvent::microBreakCompleted,
                          microBreakProperties({{AnalyticsProperty::source, source}}));
    logTimerDiagnostic(QStringLiteral("micro_break.completed"), {{QStringLiteral("source"), source}});
    scheduleNext();
    emit acknowledged(source);
}

// Ends the nudge without counting it, then starts the next countdown the same way acknowledge
// does.
void MicroBreakVM::dismiss()
{
    setNudging(false);
    m_nudgeTask.cancel();
    m_observability.track(AnalyticsEvent::microBreakDismissed, microBreakProperties());
    logTimerDiagnostic(QStringLiteral("micro_break.dismissed"));
    scheduleNext();
    emit dismissed();
}

void MicroBreakVM::pause()
{
    logTimerDiagnostic(QStringLiteral("micro_break.paused"));
    m_isPaused = true;
    // Cancels both the countdown and any nudge ticks, so resume starts a fresh full interval.
    stopJobs();
    // A running nudge simply goes: neither completed nor dismissed, and its
    // seconds stay as they were until the next nudge.
    setNudging(false);
}

void MicroBreakVM::resume()
{
    logTimerDiagnostic(QStringLiteral("micro_break.resume_requested"));
    m_isPaused = false;
    // The pause flag is cleared either way, so a later configure or start is not held back by it.
    if (m_hasStarted && m_isEnabled) {
        logTimerDiagnostic(QStringLiteral("micro_break.resumed"));
        scheduleNext();
    } else {
        logTimerDiagnostic(QStringLiteral("micro_break.resume_ignored"),
                           {{QStringLiteral("reason"),
                             !m_hasStarted ? QStringLiteral("not_started") : QStringLiteral("disabled")}});
    }
}

void MicroBreakVM::configure(bool enabled, int intervalMinutes)
{
    // Intervals below 2 minutes, including 0 and negatives, become 1.
    const int interval = intervalMinutes < 2 ? 1 : intervalMinutes;
    // Compared after clamping, so passing 0 while the interval is already 1 counts as no change.
    const bool shouldReschedule = enabled != m_isEnabled || interval != m_intervalMinutes;
    m_isEnabled = enabled;
    m_intervalMinutes = interval;
    if (shouldReschedule)
        emit configurationChanged();
    logTimerDiagnostic(QStringLiteral("micro_break.configured"),
                       {{QStringLiteral("configured_enabled"), boolString(enabled)},
                        {QStringLiteral("configured_interval_minutes"), QString::number(interval)},
                        {QStringLiteral("should_reschedule"), boolString(shouldReschedule)}});
    // Disabling stops everything even when nothing changed. Enabling reschedules only on a real
    // change while started and not paused, so an unchanged configure leaves the running countdown
    // alone.
    if (!enabled) {
        stopJobs();
        setNudging(false);
    } else if (shouldReschedule && m_hasStarted && !m_isPaused) {
        scheduleNext();
    }
}

// State ---------------------------------------------------------------------------

void MicroBreakVM::stopJobs()
{
    m_countdownTask.cancel();
    m_nudgeTask.cancel();
}

void MicroBreakVM::setNudging(bool nudging)
{
    // Emits only on a real change, so repeated hides from pause, dismiss and configure stay
    // silent.
    if (m_isNudging == nudging)
        return;
    m_isNudging = nudging;
    emit isNudgingChanged(nudging);
}

void MicroBreakVM::setTimeRemaining(double seconds)
{
    if (m_timeRemaining == seconds)
        return;
    m_timeRemaining = seconds;
    emit timeRemainingChanged();
}

// Reporting -------------------------------------------------------------------------

DiagnosticProperties MicroBreakVM::diagnosticContext() const
{
    return {
        {QStringLiteral("break_type"), QStringLiteral("micro")},
        {QStringLiteral("time_remaining_seconds"), diagnosticSecondsString(m_timeRemaining)},
        {QStringLiteral("interval_seconds"), diagnosticSecondsString(m_intervalMinutes * 60.0)},
        {QStringLiteral("is_enabled"), boolString(m_isEnabled)},
        {QStringLiteral("is_paused"), boolString(m_isPaused)},
        {QStringLiteral("has_started"), boolString(m_hasStarted)},
        {QStringLiteral("is_nudging"), boolString(m_isNudging)},
        {QStringLiteral("micro_breaks_completed"), QString::number(m_microBreaksCompleted)},
    };
}

// Base properties for every micro-break event. Entries in extra replace base ones that have the
// same key.
AnalyticsProperties MicroBreakVM::microBreakProperties(const AnalyticsProperties &extra) const
{
    AnalyticsProperties properties = {
        {AnalyticsProperty::breakType, QStringLiteral("micro")},
        {AnalyticsProperty::intervalBucket, intervalBucket(m_intervalMinutes * 60.0)},
        {AnalyticsProperty::durationBucket, durationBucket(kNudgeSeconds)},
    };
    for (const auto &[key, value] : extra)
        properties[key] = value;
    return properties;
}

} // namespace stirwell
