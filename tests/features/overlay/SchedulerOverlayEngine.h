/*
 * Implements the overlay engine interface over a break scheduler and a preferences store in the
 * same process, so the overlay view models can be tested against the real engine. Each query
 * forwards to the scheduler. The skip-explanation flag is kept in the store under one key and
 * reads as false until set. The adapter holds only references, so the scheduler and store must
 * outlive it.
 */
#pragma once

#include "features/overlay/OverlayEngine.h"
#include "services/engine/BreakScheduler.h"
#include "services/storage/PreferencesStore.h"

namespace stirwell::test {

// The break screens' view of a break engine running in the same process:
// what the engine's session-bus interface gives the UI process, without the
// bus. The skip follows the engine's order: a wrong phrase first, then
// whether there is a break to skip.
class SchedulerOverlayEngine : public OverlayEngine {
public:
    static inline const QString kSkipExplanationSeenKey = QStringLiteral("hasSeenSkipExplanation");

    SchedulerOverlayEngine(BreakScheduler &scheduler, PreferencesStore &preferences)
        : m_scheduler(scheduler)
        , m_preferences(preferences)
    {
    }

    BreakState state() const override { return m_scheduler.state(); }
    double escalationTimeRemaining() const override { return m_scheduler.escalationTimeRemaining(); }
    double breakTimeRemaining() const override { return m_scheduler.breakTimeRemaining(); }
    double breakDurationSeconds() const override { return m_scheduler.breakDurationSeconds(); }
    BreakType breakType() const override { return m_scheduler.currentBreakType(); }
    SkipTier skipTier() const override { return m_scheduler.getSkipFrictionTier(); }
    bool canSkip() const override { return m_scheduler.canSkip(); }
    bool canSnooze() const override { return m_scheduler.canSnoozeBreak(); }
    int snoozesRemaining() const override { return m_scheduler.getSnoozesRemaining(); }
    int streakDays() const override { return m_scheduler.getStreakDays(); }
    int completedToday() const override { return m_scheduler.getTodayCompleted(m_scheduler.currentMode()); }
    QString typingChallenge() override { return m_scheduler.getTypingChallenge().value_or(QString()); }
    bool skipExplanationSeen() const override
    {
        // An unset key reads as not seen, so a fresh store offers the explanation.
        return m_preferences.boolValue(kSkipExplanationSeenKey).value_or(false);
    }
    void markSkipExplanationSeen() override { m_preferences.setBool(kSkipExplanationSeenKey, true); }
    void startBreak() override { m_scheduler.startBreakTimer(); }
    void snooze() override
    {
        // A snooze the scheduler would not allow is dropped, with no call and no report.
        if (m_scheduler.canSnoozeBreak())
            m_scheduler.snooze();
    }
    SkipOutcome skip(const QString &phrase) override
    {
        // Tier1 needs no phrase. At any other tier, a phrase that fails validation ends the
        // attempt before the break state is even looked at.
        if (m_scheduler.getSkipFrictionTier() != SkipTier::tier1 && !m_scheduler.validateSkipChallenge(phrase))
            return SkipOutcome::wrongPhrase;
        const BreakState before = m_scheduler.state();
        if (!showsControls(before))
            return SkipOutcome::refused;
        m_scheduler.confirmSkip(m_scheduler.currentMode());
        // The skip counts only if confirming actually moved the scheduler to another state;
        // otherwise it is reported as refused.
        return m_scheduler.state() != before ? SkipOutcome::skipped : SkipOutcome::refused;
    }

private:
    BreakScheduler &m_scheduler;
    PreferencesStore &m_preferences;
};

} // namespace stirwell::test
