/*
 * Implements the scheduler's core: the guarded state transition, the job-cancelling helpers,
 * configuration and start, the view queries forwarded to the collaborators, reporting, and the
 * notifying setters. Every state change passes through transition(), which refuses any target but
 * paused while pauseHolds(), and recordStateChange() then reports it. Published fields change only
 * through setters built on assignAndNotify, so a signal fires only on a real change. Snooze
 * queries reconfigure the snooze allowance with the current mode before asking it.
 */
#include "services/engine/BreakScheduler.h"

#include "runtime/Runtime.h"
#include "services/engine/CircadianEngine.h"
#include "services/observability/AnalyticsSink.h"
#include "services/observability/ObservabilityFormat.h"
#include "services/ports/SkipPolicy.h"
#include "services/ports/SnoozeAllowance.h"

namespace stirwell {

// Both cadence stamps start at the runtime's wall-clock time, so the exercise-snack and
// extended-break cadences count from construction.
BreakScheduler::BreakScheduler(Runtime &runtime, IdleDetector &idleDetector, SnoozeAllowance &snoozeBudget,
                               SkipPolicy &skipFriction, BreakHistory &streakTracker, SoundCues &soundService,
                               CircadianEngine &circadianEngine, DashboardUploader &dashboardSync,
                               BreakNotifications &notificationService, AnalyticsSink &observability,
                               TimerDiagnosticsLogger *diagnostics, QObject *parent)
    : QObject(parent)
    , TimerDiagnosticEmitter(diagnostics)
    , m_runtime(runtime)
    , m_idleDetector(idleDetector)
    , m_snoozeBudget(snoozeBudget)
    , m_skipFriction(skipFriction)
    , m_streakTracker(streakTracker)
    , m_soundService(soundService)
    , m_circadianEngine(circadianEngine)
    , m_dashboardSync(dashboardSync)
    , m_notificationService(notificationService)
    , m_observability(observability)
    , m_lastExerciseSnackTime(runtime.now())
    , m_lastExtendedBreakTime(runtime.now())
{
}

// The jobs are fields, so they are cancelled here before any other member
// goes; none of them can run against a half-destroyed scheduler.
BreakScheduler::~BreakScheduler() = default;

void BreakScheduler::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

double BreakScheduler::now() const
{
    return m_runtime.now();
}

double BreakScheduler::clockNow() const
{
    return m_clock ? m_clock() : m_runtime.now();
}

// State machine ---------------------------------------------------------------

bool BreakScheduler::pauseHolds() const
{
    // Reasons present while the state is anything but paused do not hold; start() uses the same
    // test to decide whether to start paused.
    return m_state == BreakState::paused && !m_pauseReasons.empty();
}

bool BreakScheduler::transition(BreakState target)
{
    // Entering paused, even from paused, is always allowed; any other target is refused while a
    // reason holds, leaving the state unchanged and logging only the rejection.
    if (target != BreakState::paused && pauseHolds()) {
        logTimerDiagnostic(QStringLiteral("scheduler.transition_rejected"),
                           {{QStringLiteral("target_state"), rawValue(target)},
                            {QStringLiteral("reason"), QStringLiteral("pause_reasons_active")}});
        return false;
    }
    // A transition to the current state still returns true, but recordStateChange reports nothing
    // for it.
    const BreakState old = m_state;
    m_state = target;
    recordStateChange(old, target);
    return true;
}

void BreakScheduler::recordStateChange(BreakState oldState, BreakState newState)
{
    if (oldState == newState)
        return;
    // The base properties already carry state as m_state, which is newState by now; previousState
    // is added on top.
    track(AnalyticsEvent::breakStateChanged,
          {{AnalyticsProperty::previousState, rawValue(oldState)}, {AnalyticsProperty::state, rawValue(newState)}});
    logTimerDiagnostic(QStringLiteral("scheduler.state_changed"),
                       {{QStringLiteral("previous_state"), rawValue(oldState)},
                        {QStringLiteral("new_state"), rawValue(newState)}});
    emit stateChanged(newState, oldState);
}

void BreakScheduler::cancelAllTasks()
{
    // Every job but m_quietHoursTask, so the quiet-hours check keeps running.
    m_countdownTask.cancel();
    m_breakTask.cancel();
    m_escalationTask.cancel();
    m_idleMonitorTask.cancel();
    m_celebrationTask.cancel();
}

void BreakScheduler::cancelActiveTimers()
{
    // Like cancelAllTasks, but the idle monitor also keeps running.
    m_countdownTask.cancel();
    m_escalationTask.cancel();
    m_breakTask.cancel();
    m_celebrationTask.cancel();
}

void BreakScheduler::cancelCountdownAndEscalation()
{
    // The break timer, idle monitor and celebration jobs are left in place.
    m_countdownTask.cancel();
    m_escalationTask.cancel();
}

void BreakScheduler::clearAllPauseState()
{
    // Drops the reasons (signalling only if there were any), the step to restore, the reasons this
    // pause has held, and any time-boxed resume.
    clearPauseReasons();
    m_stateBeforePause.reset();
    m_reasonsThisPause.clear();
    clearPendingAutoResume();
}

double BreakScheduler::elapsedCurrentCountdownSeconds() const
{
    // The interval actually armed wins over the configured one; zero means none is armed. Example:
    // armed 2700 with 900 remaining gives 1800; with none armed, interval 2700 and timeRemaining 0
    // give 2700.
    return (m_activeCountdownInterval > 0 ? m_activeCountdownInterval : m_intervalSeconds) - m_timeRemaining;
}

// Configuration and start ------------------------------------------------------

void BreakScheduler::configure(CommitmentMode mode)
{
    // Only the published values and the snooze allowance change here; no job is touched. The
    // interval is the mode's minutes times 60.
    setCurrentMode(mode);
    setIntervalSeconds(intervalMinutes(mode) * 60.0);
    setBreakDurationSeconds(stirwell::breakDurationSeconds(mode));
    logTimerDiagnostic(QStringLiteral("scheduler.configured"), {{QStringLiteral("configured_mode"), rawValue(mode)}});
    m_snoozeBudget.configure(mode);
}

void BreakScheduler::start()
{
    if (m_isActive)
        return;
    // A pause that arrived before the start (quiet hours applied first, a
    // meeting or a locked screen) still holds: dropping it would run breaks
    // through it, and its own end would later find nothing to resume.
    const bool startPaused = pauseHolds();
    // Without a holding pause, leftover reasons, pause bookkeeping and any pending auto-resume are
    // cleared before counting begins.
    if (!startPaused)
        clearAllPauseState();
    setActive(true);
    track(AnalyticsEvent::schedulerStarted);
    logTimerDiagnostic(QStringLiteral("scheduler.started"));
    if (startPaused) {
        // The engine stays in paused with counting as the step to restore, so removing the last
        // reason starts the countdown; the idle monitor is not started on this path.
        m_stateBeforePause = BreakState::counting;
        return;
    }
    startCounting();
    startIdleMonitor();
}

void BreakScheduler::applySettings(int intervalMinutes, int breakDurationSeconds)
{
    // The product is taken in qint64 so a large minute count cannot overflow int before becoming
    // seconds: 45 minutes gives 2700.0.
    setIntervalSeconds(static_cast<double>(static_cast<qint64>(intervalMinutes) * 60));
    setBreakDurationSeconds(breakDurationSeconds);
    logTimerDiagnostic(QStringLiteral("scheduler.settings_applied"),
                       {{QStringLiteral("requested_interval_minutes"), QString::number(intervalMinutes)},
                        {QStringLiteral("requested_break_duration_seconds"), QString::number(breakDurationSeconds)}});
}

// Queries -----------------------------------------------------------------------

bool BreakScheduler::canSkip()
{
    // A mode whose daily skip allowance is zero never allows a skip, whatever the friction tier;
    // otherwise the tier decides.
    if (maxSkipsPerDay(m_currentMode) == 0)
        return false;
    return stirwell::canSkip(m_skipFriction.currentTier());
}

bool BreakScheduler::canSnoozeBreak()
{
    // Reconfiguring before each question makes the answer follow a mode changed since the last
    // configure(); the two getters below do the same.
    m_snoozeBudget.configure(m_currentMode);
    return m_snoozeBudget.canSnooze();
}

bool BreakScheduler::isStreakAtRisk(CommitmentMode mode)
{
    return m_streakTracker.streakAtRisk(mode);
}

int BreakScheduler::getSnoozesRemaining()
{
    m_snoozeBudget.configure(m_currentMode);
    return m_snoozeBudget.snoozesRemaining();
}

int BreakScheduler::getSnoozesMax()
{
    m_snoozeBudget.configure(m_currentMode);
    return m_snoozeBudget.maxSnoozes();
}

bool BreakScheduler::shouldShowWindDown() const
{
    return m_circadianEngine.shouldShowWindDown();
}

CircadianPeriod BreakScheduler::getCircadianPeriod() const
{
    return m_circadianEngine.currentPeriod();
}

int BreakScheduler::getStreakDays()
{
    return m_streakTracker.currentStreak();
}

int BreakScheduler::getTodayCompleted(CommitmentMode mode)
{
    return m_streakTracker.todayCompletedCount(mode);
}

int BreakScheduler::getTodayDue(CommitmentMode mode)
{
    return m_streakTracker.todayDueCount(mode);
}

DailyRecord BreakScheduler::getTodayRecord(CommitmentMode mode)
{
    return m_streakTracker.todayRecord(mode);
}

WeeklyStats BreakScheduler::getWeeklyStats()
{
    return m_streakTracker.weeklyStats();
}

QList<DailyRecord> BreakScheduler::getDailyRecords(int last)
{
    return m_streakTracker.dailyRecords(last);
}

SkipTier BreakScheduler::getSkipFrictionTier()
{
    return m_skipFriction.currentTier();
}

std::optional<QString> BreakScheduler::getTypingChallenge()
{
    return m_skipFriction.getTypingChallenge();
}

bool BreakScheduler::validateSkipChallenge(const QString &input)
{
    return m_skipFriction.validateChallenge(input);
}

QStringList BreakScheduler::pauseReasonNames() const
{
    // Going through the comma-joined text, an empty set must be special-cased: splitting an empty
    // string would give one empty name instead of an empty list.
    const QString joined = joinedRawValues(m_pauseReasons);
    return joined.isEmpty() ? QStringList() : joined.split(QLatin1Char(','));
}

std::optional<double> BreakScheduler::pauseAutoResumeDate() const
{
    if (!m_pendingAutoResume)
        return std::nullopt;
    return m_pendingAutoResume->until;
}

// Reporting ---------------------------------------------------------------------

DiagnosticProperties BreakScheduler::diagnosticContext() const
{
    // state_before_pause is an empty string when no step is saved.
    return {
        {QStringLiteral("state"), rawValue(m_state)},
        {QStringLiteral("is_active"), boolString(m_isActive)},
        {QStringLiteral("mode"), rawValue(m_currentMode)},
        {QStringLiteral("break_type"), rawValue(m_currentBreakType)},
        {QStringLiteral("time_remaining_seconds"), diagnosticSecondsString(m_timeRemaining)},
        {QStringLiteral("break_time_remaining_seconds"), diagnosticSecondsString(m_breakTimeRemaining)},
        {QStringLiteral("escalation_time_remaining_seconds"), diagnosticSecondsString(m_escalationTimeRemaining)},
        {QStringLiteral("interval_seconds"), diagnosticSecondsString(m_intervalSeconds)},
        {QStringLiteral("active_countdown_interval_seconds"), diagnosticSecondsString(m_activeCountdownInterval)},
        {QStringLiteral("elapsed_countdown_seconds"), diagnosticSecondsString(elapsedCurrentCountdownSeconds())},
        {QStringLiteral("break_duration_seconds"), diagnosticSecondsString(m_breakDurationSeconds)},
        {QStringLiteral("natural_break_threshold_seconds"), diagnosticSecondsString(kNaturalBreakThreshold)},
        {QStringLiteral("natural_break_credit_cap_seconds"), diagnosticSecondsString(kNaturalBreakCreditCap)},
        {QStringLiteral("pause_reasons"), joinedRawValues(m_pauseReasons)},
        {QStringLiteral("state_before_pause"), m_stateBeforePause ? rawValue(*m_stateBeforePause) : QString()},
    };
}

AnalyticsProperties BreakScheduler::breakProperties(const AnalyticsProperties &extra) const
{
    // The interval bucket comes from the configured interval, not the armed countdown length.
    AnalyticsProperties properties = {
        {AnalyticsProperty::state, rawValue(m_state)},
        {AnalyticsProperty::breakType, rawValue(m_currentBreakType)},
        {AnalyticsProperty::mode, rawValue(m_currentMode)},
        {AnalyticsProperty::intervalBucket, intervalBucket(m_intervalSeconds)},
        {AnalyticsProperty::durationBucket, durationBucket(m_breakDurationSeconds)},
    };
    for (const auto &[key, value] : extra)
        properties[key] = value;
    return properties;
}

void BreakScheduler::track(AnalyticsEvent event, const AnalyticsProperties &extra)
{
    m_observability.track(event, breakProperties(extra));
}

// Setters -----------------------------------------------------------------------

template <typename T>
void BreakScheduler::assignAndNotify(T &field, T value, void (BreakScheduler::*notify)(T))
{
    // Exact comparison: for doubles, 0.0 and -0.0 count as equal and emit nothing, while NaN never
    // equals itself and so is always stored and emitted.
    if (value == field)
        return;
    field = value;
    emit (this->*notify)(value);
}

void BreakScheduler::setTimeRemaining(double seconds)
{
    assignAndNotify(m_timeRemaining, seconds, &BreakScheduler::timeRemainingChanged);
}

void BreakScheduler::setBreakTimeRemaining(double seconds)
{
    assignAndNotify(m_breakTimeRemaining, seconds, &BreakScheduler::breakTimeRemainingChanged);
}

void BreakScheduler::setIntervalSeconds(double seconds)
{
    assignAndNotify(m_intervalSeconds, seconds, &BreakScheduler::intervalSecondsChanged);
}

void BreakScheduler::setBreakDurationSeconds(double seconds)
{
    assignAndNotify(m_breakDurationSeconds, seconds, &BreakScheduler::breakDurationSecondsChanged);
}

void BreakScheduler::setActive(bool active)
{
    assignAndNotify(m_isActive, active, &BreakScheduler::isActiveChanged);
}

void BreakScheduler::setCurrentMode(CommitmentMode mode)
{
    assignAndNotify(m_currentMode, mode, &BreakScheduler::currentModeChanged);
}

void BreakScheduler::setCurrentBreakType(BreakType type)
{
    assignAndNotify(m_currentBreakType, type, &BreakScheduler::currentBreakTypeChanged);
}

void BreakScheduler::setEscalationTimeRemaining(double seconds)
{
    assignAndNotify(m_escalationTimeRemaining, seconds, &BreakScheduler::escalationTimeRemainingChanged);
}

void BreakScheduler::insertPauseReason(PauseReason reason)
{
    // insert reports whether the reason was new, so a duplicate pause reason emits nothing.
    if (m_pauseReasons.insert(reason).second)
        emit pauseReasonsChanged();
}

bool BreakScheduler::erasePauseReason(PauseReason reason)
{
    // False, with no signal, when the reason was not present, so callers can tell apart a resume
    // for a reason that never paused.
    if (m_pauseReasons.erase(reason) == 0)
        return false;
    emit pauseReasonsChanged();
    return true;
}

void BreakScheduler::clearPauseReasons()
{
    if (m_pauseReasons.empty())
        return;
    m_pauseReasons.clear();
    emit pauseReasonsChanged();
}

} // namespace stirwell
