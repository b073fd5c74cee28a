/*
 * Adapts an in-process BreakScheduler, a PreferencesStore and a Runtime to the MenuBarEngine
 * interface that the popover's view models read. Reads go straight to the scheduler, or to today's
 * DailyCommitment, which is loaded again from the preferences on each call and never cached. Every
 * scheduler change signal and every preference change is re-emitted as the single changed()
 * signal, so a view model needs only that one connection. The meeting, detection and eye-break
 * values are plain fields, and the eye-break and quit actions only count calls. commit() saves
 * today's commitment and then configures and starts the scheduler, unless today's commitment is
 * still locked.
 */
#pragma once

#include "features/menubar/MenuBarEngine.h"
#include "features/stats/StatsVM.h"
#include "runtime/Runtime.h"
#include "services/engine/BreakScheduler.h"
#include "services/habits/DailyCommitment.h"
#include "services/observability/AnalyticsSink.h"
#include "services/ports/BreakNotifications.h"
#include "services/storage/PreferencesStore.h"

namespace stirwell::test {

// The popover's view of a break engine running in the same process: what
// the engine's session-bus interface gives the UI process, without the bus.
// The meeting detector and the eye-break reminder are played by the test
// through the public fields (call `changed()` after setting them).
class SchedulerMenuBarEngine : public MenuBarEngine {
public:
    // Only references are kept, so the scheduler, runtime, preferences, analytics and
    // notifications must all outlive this object.
    SchedulerMenuBarEngine(BreakScheduler &scheduler, const Runtime &runtime, PreferencesStore &preferences,
                           AnalyticsSink &analytics, BreakNotifications &notifications)
        : m_scheduler(scheduler)
        , m_runtime(runtime)
        , m_preferences(preferences)
        , m_analytics(analytics)
        , m_notifications(notifications)
    {
        // One lambda serves every connection: it drops the signal's arguments and emits changed(),
        // and with this as the context object Qt drops the connections when this object is
        // destroyed.
        const auto forward = [this] { emit changed(); };
        connect(&scheduler, &BreakScheduler::stateChanged, this, forward);
        connect(&scheduler, &BreakScheduler::timeRemainingChanged, this, forward);
        connect(&scheduler, &BreakScheduler::breakTimeRemainingChanged, this, forward);
        connect(&scheduler, &BreakScheduler::intervalSecondsChanged, this, forward);
        connect(&scheduler, &BreakScheduler::currentModeChanged, this, forward);
        connect(&scheduler, &BreakScheduler::currentBreakTypeChanged, this, forward);
        connect(&scheduler, &BreakScheduler::pauseReasonsChanged, this, forward);
        connect(&scheduler, &BreakScheduler::pauseAutoResumeDateChanged, this, forward);
        connect(&scheduler, &BreakScheduler::outcomeRecorded, this, forward);
        // Preference changes are forwarded too, because the commitment and lock-hour readers below
        // read the store, not the scheduler.
        connect(&preferences, &PreferencesStore::changed, this, forward);
    }

    // Time comes from the runtime, so a virtual runtime moves the popover's clock with the test's
    // clock.
    double now() const override { return m_runtime.now(); }
    BreakState state() const override { return m_scheduler.state(); }
    double timeRemaining() const override { return m_scheduler.timeRemaining(); }
    double breakTimeRemaining() const override { return m_scheduler.breakTimeRemaining(); }
    double intervalSeconds() const override { return m_scheduler.intervalSeconds(); }
    BreakType breakType() const override { return m_scheduler.currentBreakType(); }
    std::set<PauseReason> pauseReasons() const override { return m_scheduler.pauseReasons(); }
    std::optional<double> pendingAutoResume() const override { return m_scheduler.pauseAutoResumeDate(); }
    CommitmentMode commitmentMode() const override { return m_scheduler.currentMode(); }
    // This is true only when loadToday finds a commitment dated today; one saved under another
    // date counts as none.
    bool committedToday() const override { return commitment().has_value(); }
    std::optional<int> committedLockUntilHour() const override
    {
        const auto today = commitment();
        // The hour is the one saved with today's commitment, not the current preference; it is
        // empty when nothing is committed today.
        return today ? std::optional<int>(today->lockedUntilHour) : std::nullopt;
    }
    int lockUntilHourPreference() const override { return DailyCommitment::lockUntilHourPreference(m_preferences); }
    int snoozesRemaining() const override { return m_scheduler.getSnoozesRemaining(); }
    int snoozesMax() const override { return m_scheduler.getSnoozesMax(); }
    int streakDays() const override { return m_scheduler.getStreakDays(); }
    // These three counts use the scheduler's current mode, so a commit that switches the mode
    // changes what they report.
    int completedToday() const override { return m_scheduler.getTodayCompleted(m_scheduler.currentMode()); }
    int dueToday() const override { return m_scheduler.getTodayDue(m_scheduler.currentMode()); }
    bool streakAtRisk() const override { return m_scheduler.isStreakAtRisk(m_scheduler.currentMode()); }
    CircadianPeriod circadianPeriod() const override { return m_scheduler.getCircadianPeriod(); }
    bool meetingConfirmed() const override { return inMeeting; }
    std::optional<QString> detectionSummary() const override { return summary; }
    std::optional<QString> upcomingMeetingLabel() const override { return upcomingMeeting; }
    bool eyeBreakNudging() const override { return eyeNudging; }
    double eyeBreakTimeRemaining() const override { return eyeTimeRemaining; }
    QString eyeBreakInstruction() const override { return eyeInstruction; }

    void startBreak() override { m_scheduler.startBreakTimer(); }
    void completeBreak() override { m_scheduler.completeBreak(); }
    // Only the manual pause reason is lifted; any other reason keeps the scheduler paused.
    void resumeManual() override { m_scheduler.resume(PauseReason::manual); }
    void pauseUntil(double until) override { m_scheduler.pauseUntil(until, PauseReason::manual); }
    // The open is tracked every time, but the wind-down nudge is asked for only when the scheduler
    // says it is due.
    void popoverOpened() override
    {
        m_analytics.track(AnalyticsEvent::popoverOpened);
        if (m_scheduler.shouldShowWindDown())
            m_notifications.sendWindDownNudgeIfNeeded();
    }
    void actionTapped(const QString &actionId) override
    {
        m_analytics.track(AnalyticsEvent::popoverActionTapped, {{AnalyticsProperty::actionId, actionId}});
    }
    void eyeBreakDone() override { ++eyeDoneCount; }
    void eyeBreakDismiss() override { ++eyeDismissCount; }
    // A fresh StatsVM on the runtime's calendar is built and refreshed from the scheduler on each
    // call.
    QVariantMap stats() override
    {
        StatsVM vm(m_runtime.calendar());
        vm.refresh(m_scheduler);
        return vm.toVariantMap();
    }
    // As the engine does: refused while today's commitment is locked.
    void commit(CommitmentMode mode) override
    {
        // A commitment made today that is still locked at the runtime's current time makes the
        // call return without saving or touching the scheduler.
        if (const auto today = commitment(); today && today->isLocked(m_runtime))
            return;
        // The lock hour is copied from the preference into the saved record, so changing the
        // preference afterwards leaves today's lock hour as it was.
        DailyCommitment::save({.mode = mode,
                               .date = DailyCommitment::todayString(m_runtime),
                               .lockedUntilHour = lockUntilHourPreference(),
                               .committedAt = m_runtime.now()},
                              m_preferences);
        // The scheduler is configured with the new mode before it is started.
        m_scheduler.configure(mode);
        m_scheduler.start();
    }
    // The shell's guard: no quitting while a break is due or under way.
    void quit() override
    {
        // The count rises only when the current break state does not prevent quitting.
        if (!preventsQuit(m_scheduler.state()))
            ++quitCount;
    }

    bool inMeeting = false;
    std::optional<QString> summary;
    std::optional<QString> upcomingMeeting;
    bool eyeNudging = false;
    // Twenty seconds until a test sets another value.
    double eyeTimeRemaining = 20;
    QString eyeInstruction;
    int eyeDoneCount = 0;
    int eyeDismissCount = 0;
    int quitCount = 0;

private:
    // Goes back to the store on each call, so a save made by commit() or directly by a test is
    // seen at once.
    [[nodiscard]] std::optional<DailyCommitment> commitment() const
    {
        return DailyCommitment::loadToday(m_preferences, m_runtime);
    }

    BreakScheduler &m_scheduler;
    const Runtime &m_runtime;
    PreferencesStore &m_preferences;
    AnalyticsSink &m_analytics;
    BreakNotifications &m_notifications;
};

} // namespace stirwell::test
