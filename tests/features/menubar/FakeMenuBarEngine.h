/*
 * Every getter returns the public field that matches it, and every action except stats() only
 * appends a short text line to requests. A test sets fields, passes the fake to
 * MenuBarVM::refresh, and then checks the view model's figures or the request log. Nothing changes
 * unless the test changes a field, and now() moves only when at does. The defaults describe a
 * normal-mode movement break, counting, with 2700 of a 2700-second interval left and five of five
 * snoozes.
 */
#pragma once

#include "features/menubar/MenuBarEngine.h"

#include <QStringList>

namespace stirwell::test {

// An engine whose every value the test sets and whose requests it records,
// for the rules that need a refreshed MenuBarVM but no running scheduler.
class FakeMenuBarEngine : public MenuBarEngine {
public:
    double now() const override { return at; }
    BreakState state() const override { return breakState; }
    double timeRemaining() const override { return remaining; }
    double breakTimeRemaining() const override { return breakRemaining; }
    double intervalSeconds() const override { return interval; }
    BreakType breakType() const override { return type; }
    std::set<PauseReason> pauseReasons() const override { return reasons; }
    std::optional<double> pendingAutoResume() const override { return autoResume; }
    CommitmentMode commitmentMode() const override { return mode; }
    bool committedToday() const override { return committed; }
    std::optional<int> committedLockUntilHour() const override { return lockHour; }
    int lockUntilHourPreference() const override { return lockPreference; }
    int snoozesRemaining() const override { return snoozesLeft; }
    int snoozesMax() const override { return snoozeAllowance; }
    int streakDays() const override { return streak; }
    int completedToday() const override { return completed; }
    int dueToday() const override { return due; }
    bool streakAtRisk() const override { return atRisk; }
    CircadianPeriod circadianPeriod() const override { return period; }
    bool meetingConfirmed() const override { return inMeeting; }
    std::optional<QString> detectionSummary() const override { return summary; }
    std::optional<QString> upcomingMeetingLabel() const override { return upcomingMeeting; }
    bool eyeBreakNudging() const override { return eyeNudging; }
    double eyeBreakTimeRemaining() const override { return eyeTimeRemaining; }
    QString eyeBreakInstruction() const override { return eyeInstruction; }

    void startBreak() override { requests << QStringLiteral("startBreak"); }
    void completeBreak() override { requests << QStringLiteral("completeBreak"); }
    void resumeManual() override { requests << QStringLiteral("resumeManual"); }
    // Logs the length of the pause, not its end time, so pauseUntil(at + 1800) is recorded as
    // "pauseUntil 1800" whatever value at holds.
    void pauseUntil(double until) override { requests << QStringLiteral("pauseUntil %1").arg(until - at); }
    void popoverOpened() override { requests << QStringLiteral("popoverOpened"); }
    void actionTapped(const QString &actionId) override { requests << QStringLiteral("tapped ") + actionId; }
    void eyeBreakDone() override { requests << QStringLiteral("eyeBreakDone"); }
    void eyeBreakDismiss() override { requests << QStringLiteral("eyeBreakDismiss"); }
    // The only action that answers: it returns statsMap and logs nothing.
    QVariantMap stats() override { return statsMap; }
    // Logs the chosen mode by its raw value after "commit ", so the expected line depends on
    // rawValue's spelling of the mode.
    void commit(CommitmentMode chosen) override { requests << QStringLiteral("commit ") + rawValue(chosen); }
    void quit() override { requests << QStringLiteral("quit"); }

    // Serves as both now() and the base that pauseUntil subtracts. Changing it between refreshes
    // is how a test moves the clock.
    double at = 0;
    BreakState breakState = BreakState::counting;
    double remaining = 2700;
    double breakRemaining = 0;
    double interval = 2700;
    BreakType type = BreakType::movement;
    std::set<PauseReason> reasons;
    std::optional<double> autoResume;
    CommitmentMode mode = CommitmentMode::normal;
    bool committed = false;
    std::optional<int> lockHour;
    // The stored workday-end hour that lockUntilHourPreference() reports.
    int lockPreference = 18;
    QVariantMap statsMap;
    int snoozesLeft = 5;
    int snoozeAllowance = 5;
    int streak = 0;
    int completed = 0;
    int due = 0;
    bool atRisk = false;
    CircadianPeriod period = CircadianPeriod::peakFocus;
    bool inMeeting = false;
    std::optional<QString> summary;
    std::optional<QString> upcomingMeeting;
    bool eyeNudging = false;
    double eyeTimeRemaining = 20;
    QString eyeInstruction;
    // "tapped pause_for_30m", "pauseUntil 1800" (seconds from `at`), ...
    QStringList requests;
};

} // namespace stirwell::test
