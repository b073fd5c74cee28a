// Pauses by reason, time-boxed pauses, quiet hours, and the two ways meetings
// shape the rhythm: deferring a break before one, offering one after.

#include "services/engine/BreakScheduler.h"

#include "runtime/Runtime.h"
#include "services/observability/ObservabilityFormat.h"

#include <algorithm>

namespace stirwell {

namespace {
// Quiet-hours edges are only noticed on this minute recheck, so they can take effect up to 60 s
// late.
constexpr double kQuietHoursRecheck = 60;
// A time-boxed pause re-reads the clock at least this often, so that it ends
// on time even when the machine slept through part of it (timers stand still
// during a suspend, the clock does not).
constexpr double kAutoResumeRecheck = 60;
// Below a millisecond the end of a time-boxed pause counts as reached.
constexpr double kAutoResumeTolerance = 0.001;
// A meeting defers the break when it starts sooner than the break would take plus 60 s. For
// example, with a 120 s break, a meeting 150 s away defers it (150 < 180), but one 200 s away does
// not.
constexpr double kMeetingLookAheadMargin = 60;
// Each deferral adds 300 s more counting, inside the same countdown job.
constexpr double kMeetingDeferral = 300;
// Post-meeting break by meeting length: under 5 min none, 5–29 min a movement break, 30–59 min an
// exercise snack, and 60 min or more an extended break.
constexpr int kShortestPostMeetingMinutes = 5;
constexpr int kExerciseSnackMeetingMinutes = 30;
constexpr int kExtendedBreakMeetingMinutes = 60;
} // namespace

// Pause and resume -------------------------------------------------------------------

void BreakScheduler::pause(PauseReason reason)
{
    // m_reasonsThisPause is cleared only when a new pause begins, so it keeps every reason seen
    // during this pause, even ones already resumed. m_pauseReasons holds only the reasons still in
    // force.
    const BreakState previous = m_state;
    if (previous != BreakState::paused)
        m_reasonsThisPause.clear();
    m_reasonsThisPause.insert(reason);
    insertPauseReason(reason);
    track(AnalyticsEvent::breakPaused, {{AnalyticsProperty::pauseReason, rawValue(reason)}});
    logTimerDiagnostic(QStringLiteral("scheduler.pause_requested"),
                       {{QStringLiteral("pause_reason"), rawValue(reason)},
                        {QStringLiteral("previous_state"), rawValue(previous)},
                        {QStringLiteral("already_paused"), boolString(previous == BreakState::paused)}});
    // A second reason only joins the set: the state before the pause and its start time stay those
    // of the first reason.
    if (m_state == BreakState::paused)
        return;
    m_stateBeforePause = m_state;
    m_pauseStartTime = clockNow();
    // Cancels every job, the idle monitor included. Resume restarts the monitor once the engine is
    // active.
    cancelAllTasks();
    m_state = BreakState::paused;
    recordStateChange(previous, BreakState::paused);
}

void BreakScheduler::resume(PauseReason reason)
{
    // Falls back to 0 when no pause start was recorded.
    const double pauseDuration = m_pauseStartTime ? clockNow() - *m_pauseStartTime : 0;
    const QString durationText = diagnosticSecondsString(pauseDuration);
    logTimerDiagnostic(QStringLiteral("scheduler.resume_requested"),
                       {{QStringLiteral("resume_reason"), rawValue(reason)},
                        {QStringLiteral("pause_duration_seconds"), durationText}});
    erasePauseReason(reason);
    // An auto-resume pending for this same reason is dropped, so it cannot fire a second resume
    // later.
    if (m_pendingAutoResume && m_pendingAutoResume->reason == reason)
        clearPendingAutoResume();

    // Work restarts only when the last reason goes. For example, if a meeting starts during a
    // screen lock, unlocking still leaves the meeting's pause in place.
    if (!m_pauseReasons.empty()) {
        logTimerDiagnostic(QStringLiteral("scheduler.resume_deferred"),
                           {{QStringLiteral("resume_reason"), rawValue(reason)},
                            {QStringLiteral("reason"), QStringLiteral("pause_reasons_remaining")}});
        return;
    }
    if (m_state != BreakState::paused) {
        logTimerDiagnostic(QStringLiteral("scheduler.resume_ignored"),
                           {{QStringLiteral("resume_reason"), rawValue(reason)},
                            {QStringLiteral("reason"), QStringLiteral("state_not_paused")}});
        return;
    }

    // Falls back to counting when no earlier state was kept.
    const BreakState previous = m_stateBeforePause.value_or(BreakState::counting);
    // A locked screen or a sleeping machine means the user was away; so do
    // quiet hours (the end of the working day). A meeting or a pause the
    // user asked for says nothing of where they were: what the breaks owed
    // stays owed.
    const bool userWasAway = m_reasonsThisPause.contains(PauseReason::screenLock)
        || m_reasonsThisPause.contains(PauseReason::systemSleep);
    const bool timeAway = userWasAway || m_reasonsThisPause.contains(PauseReason::quietHours);
    m_stateBeforePause.reset();
    m_pauseStartTime.reset();
    m_reasonsThisPause.clear();
    const DiagnosticProperties restoring = {{QStringLiteral("restoring_state"), rawValue(previous)},
                                            {QStringLiteral("pause_duration_seconds"), durationText}};

    if (!m_isActive) {
        // A pause that ends before start() returns the engine to where it
        // stood, counting with no job; start() begins the work.
        transition(BreakState::counting);
    } else if (previous == BreakState::breakActive && userWasAway && pauseDuration >= kNaturalBreakThreshold) {
        // Locked or asleep during the break, long enough to count as time
        // away: that was the break. It goes on to its normal end, or ends
        // now when the absence outlasted it.
        logTimerDiagnostic(QStringLiteral("scheduler.resume_break_absence"), restoring);
        if (transition(BreakState::breakActive)) {
            // For example, with 200 s of break left, a 150 s lock resumes the timer at 50 s, while
            // a 250 s lock completes the break now.
            if (pauseDuration >= m_breakTimeRemaining) {
                setBreakTimeRemaining(0);
                completeBreak();
            } else {
                setBreakTimeRemaining(m_breakTimeRemaining - pauseDuration);
                resumeBreakTimer();
            }
        }
        if (pauseDuration > kNaturalBreakCreditCap)
            restartBreakTypeCadence();
    } else if (pauseDuration > kNaturalBreakCreditCap) {
        DiagnosticProperties properties = restoring;
        properties.insert(QStringLiteral("reason"), QStringLiteral("beyond_natural_break_credit_cap"));
        logTimerDiagnostic(QStringLiteral("scheduler.resume_reset_without_credit"), properties);
        if (timeAway)
            restartBreakTypeCadence();
        startCounting();
        startIdleMonitor();
        return;
    } else if (isOverlayVisible(previous) && qualifiesForNaturalBreakCredit(pauseDuration)) {
        logTimerDiagnostic(QStringLiteral("scheduler.resume_natural_break_credit"), restoring);
        recordNaturalBreakCredit(pauseDuration);
        startCountingWithCredit();
        startIdleMonitor();
        return;
    } else {
        // Otherwise the earlier state is restored. The due wait starts over, escalation steps
        // restart at their full delay, the break timer goes on with the time it had left, and
        // every other state begins a fresh count.
        switch (previous) {
        case BreakState::due: transitionToDue(); break;
        case BreakState::nudge:
        case BreakState::softBlock:
        case BreakState::firmBlock:
        case BreakState::hardBlock: reenterEscalation(previous); break;
        case BreakState::breakActive:
            if (transition(BreakState::breakActive))
                resumeBreakTimer();
            break;
        case BreakState::counting:
        case BreakState::completed:
        case BreakState::paused: startCounting(); break;
        }
    }

    track(AnalyticsEvent::breakResumed, {{AnalyticsProperty::pauseReason, rawValue(reason)}});
    DiagnosticProperties properties = restoring;
    properties.insert(QStringLiteral("resume_reason"), rawValue(reason));
    logTimerDiagnostic(QStringLiteral("scheduler.resumed"), properties);
    if (m_isActive)
        startIdleMonitor();
}

// Time-boxed pauses --------------------------------------------------------------------

void BreakScheduler::pauseUntil(double until, PauseReason reason)
{
    // Any earlier time box is cleared first, whatever its reason. If the end time has already
    // passed, the pause stays in force with no auto-resume, until resume is called for that
    // reason.
    clearPendingAutoResume();
    pause(reason);
    const double duration = until - clockNow();
    if (duration <= 0)
        return;
    armAutoResume(reason, until);
    logTimerDiagnostic(QStringLiteral("scheduler.pause_time_boxed"),
                       {{QStringLiteral("pause_reason"), rawValue(reason)},
                        {QStringLiteral("duration_seconds"), diagnosticSecondsString(duration)}});
}

void BreakScheduler::armAutoResume(PauseReason reason, double until)
{
    const double remaining = until - clockNow();
    // Re-reads the clock at least every 60 s. For example, a 150 s box checks at 60 s and 120 s,
    // then fires after 30 s more and resumes.
    Job task = m_runtime.after(std::min(remaining, kAutoResumeRecheck), [this, reason, until] {
        if (clockNow() >= until - kAutoResumeTolerance)
            autoResume(reason);
        else
            armAutoResume(reason, until);
    });
    // A re-arm for the same reason and end time only replaces the job, without signalling a
    // change. A new end time is announced through pauseAutoResumeDateChanged.
    if (m_pendingAutoResume && m_pendingAutoResume->reason == reason && m_pendingAutoResume->until == until) {
        m_pendingAutoResume->task = std::move(task);
        return;
    }
    m_pendingAutoResume.emplace(PendingAutoResume{reason, until, std::move(task)});
    emit pauseAutoResumeDateChanged();
}

void BreakScheduler::autoResume(PauseReason reason)
{
    // The reason was already resumed some other way, so only the stale end date is cleared.
    if (!m_pauseReasons.contains(reason)) {
        // The reason went some other way; its end date means nothing now.
        clearPendingAutoResume();
        return;
    }
    logTimerDiagnostic(QStringLiteral("scheduler.pause_auto_resume_fired"),
                       {{QStringLiteral("pause_reason"), rawValue(reason)}});
    resume(reason);
}

void BreakScheduler::clearPendingAutoResume()
{
    if (!m_pendingAutoResume)
        return;
    // Moved out first: the job being cancelled may be the one running now.
    Job task = std::move(m_pendingAutoResume->task);
    m_pendingAutoResume.reset();
    task.cancel();
    emit pauseAutoResumeDateChanged();
}

// Quiet hours -------------------------------------------------------------------------

void BreakScheduler::applyQuietHours(const QuietHoursConfig &config)
{
    m_quietHoursConfig = config;
    logTimerDiagnostic(QStringLiteral("scheduler.quiet_hours_config_applied"),
                       {{QStringLiteral("quiet_hours_enabled"), boolString(config.enabled)},
                        {QStringLiteral("quiet_hours_start_hour"), QString::number(config.startHour)},
                        {QStringLiteral("quiet_hours_end_hour"), QString::number(config.endHour)}});
    evaluateQuietHours();
    restartQuietHoursMonitor();
}

void BreakScheduler::evaluateQuietHours()
{
    const bool inside = m_quietHoursConfig.containsHour(m_runtime.calendar().hourOfDay(clockNow()));
    // Only the edges of the window act. A quiet-hours pause that a bypass cleared is not put back
    // by this check, which is why reassertQuietHours exists.
    if (inside == m_quietHoursActive)
        return;
    m_quietHoursActive = inside;
    logTimerDiagnostic(QStringLiteral("scheduler.quiet_hours_changed"),
                       {{QStringLiteral("quiet_hours_active"), boolString(inside)}});
    if (inside)
        pause(PauseReason::quietHours);
    else
        resume(PauseReason::quietHours);
    // The callback is optional and runs after the pause or resume has been applied.
    if (onQuietHoursChanged)
        onQuietHoursChanged(inside);
}

void BreakScheduler::reassertQuietHours()
{
    if (!m_quietHoursActive)
        return;
    // If the window has ended since, the ordinary edge handling clears the stored flag and resumes
    // from quiet hours.
    if (!m_quietHoursConfig.containsHour(m_runtime.calendar().hourOfDay(clockNow()))) {
        evaluateQuietHours(); // the window ended meanwhile: an ordinary edge
        return;
    }
    logTimerDiagnostic(QStringLiteral("scheduler.quiet_hours_reasserted"),
                       {{QStringLiteral("quiet_hours_active"), boolString(true)}});
    pause(PauseReason::quietHours);
}

void BreakScheduler::restartQuietHoursMonitor()
{
    m_quietHoursTask.cancel();
    // With quiet hours disabled no recheck job runs. The single evaluation in applyQuietHours
    // still happens.
    if (!m_quietHoursConfig.enabled)
        return;
    m_quietHoursTask = m_runtime.every(kQuietHoursRecheck, [this] { evaluateQuietHours(); });
}

// Meetings ------------------------------------------------------------------------------

bool BreakScheduler::shouldDefer(const std::optional<UpcomingMeeting> &upcoming, double breakDurationSeconds,
                                 int defersSoFar, int maxDefers, double now)
{
    // No meeting, or the per-cycle deferral limit already reached, means no deferral. A meeting
    // that has already started (until ≤ 0) does not defer either.
    if (defersSoFar >= maxDefers || !upcoming)
        return false;
    const double until = upcoming->start - now;
    return until > 0 && until < breakDurationSeconds + kMeetingLookAheadMargin;
}

bool BreakScheduler::shouldDeferForUpcomingMeeting() const
{
    // Without a provider, no meeting is known and the break is never deferred.
    const std::optional<UpcomingMeeting> upcoming =
        upcomingMeetingProvider ? upcomingMeetingProvider() : std::nullopt;
    return shouldDefer(upcoming, m_breakDurationSeconds, m_meetingDefersThisCycle, kMaxMeetingDefers, now());
}

void BreakScheduler::deferCountdownForMeeting()
{
    // The count starts again at zero each time startCountdownWith begins a countdown.
    ++m_meetingDefersThisCycle;
    setTimeRemaining(kMeetingDeferral);
    logTimerDiagnostic(QStringLiteral("scheduler.break_deferred_for_meeting"),
                       {{QStringLiteral("defer_count"), QString::number(m_meetingDefersThisCycle)},
                        {QStringLiteral("defer_seconds"), diagnosticSecondsString(kMeetingDeferral)}});
}

void BreakScheduler::triggerPostMeetingBreak(int meetingDurationMinutes)
{
    if (!m_isActive)
        return;
    const QString minutesText = QString::number(meetingDurationMinutes);
    logTimerDiagnostic(QStringLiteral("scheduler.post_meeting_break_requested"),
                       {{QStringLiteral("meeting_duration_minutes"), minutesText}});
    // Worked out before the meeting reason is erased: it tells whether this call itself ends the
    // pause, which decides whether the idle monitor must be restarted below.
    const bool onlyMeeting = m_state == BreakState::paused && m_pauseReasons == std::set{PauseReason::meeting};

    erasePauseReason(PauseReason::meeting);
    if (m_state == BreakState::paused && m_pauseReasons.empty()) {
        // The meeting's end was not reported first: its pause ends here.
        m_stateBeforePause.reset();
        m_pauseStartTime.reset();
        transition(BreakState::counting);
    }
    // In any other state (due, escalating, on a break, or still paused for another reason) nothing
    // is offered.
    if (m_state != BreakState::counting)
        return;

    if (meetingDurationMinutes < kShortestPostMeetingMinutes) {
        logTimerDiagnostic(QStringLiteral("scheduler.post_meeting_break_ignored"),
                           {{QStringLiteral("meeting_duration_minutes"), minutesText},
                            {QStringLiteral("minimum_duration_minutes"),
                             QString::number(kShortestPostMeetingMinutes)},
                            {QStringLiteral("reason"), QStringLiteral("meeting_too_short")}});
        // A short meeting that alone held the pause leaves the engine counting with no job, so
        // counting and the idle monitor are started here.
        if (onlyMeeting) {
            startCounting();
            startIdleMonitor();
        }
        return;
    }

    BreakType type = BreakType::movement;
    if (meetingDurationMinutes >= kExtendedBreakMeetingMinutes)
        type = BreakType::extended;
    else if (meetingDurationMinutes >= kExerciseSnackMeetingMinutes)
        type = BreakType::exerciseSnack;
    setCurrentBreakType(type);
    setBreakDurationSeconds(defaultDurationSeconds(type));

    track(AnalyticsEvent::breakPostMeetingTriggered,
          {{AnalyticsProperty::meetingDurationBucket,
            durationBucket(static_cast<double>(static_cast<qint64>(meetingDurationMinutes) * 60))}});
    logTimerDiagnostic(QStringLiteral("scheduler.post_meeting_break_triggered"),
                       {{QStringLiteral("meeting_duration_minutes"), minutesText}});
    // The break skips the due wait and goes straight to the nudge, or to the firm block when no
    // snoozes remain.
    cancelCountdownAndEscalation();
    transitionToNudge();
    // When the meeting's pause ended here, nothing else restarts the idle
    // monitor that the pause stopped; without it no natural break would be
    // noticed until the next pause.
    if (onlyMeeting)
        startIdleMonitor();
}

} // namespace stirwell
