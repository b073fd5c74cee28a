/*
 * Declares BusMenuBarEngine, a MenuBarEngine whose every override is answered through an
 * EngineClient held by reference. The class keeps no copy of the client's values, so what it
 * reports is exactly as current as the client.
 */
#pragma once

#include "features/menubar/MenuBarEngine.h"

namespace stirwell {

// Only a reference is held, so a forward declaration is enough here; the implementation file
// includes the full client.
class EngineClient;

// The popover's view of the engine in the UI process: the engine's bus
// interface as EngineClient follows it. Requests go to the engine, which
// decides; nothing here checks a rule.
class BusMenuBarEngine : public MenuBarEngine {
    Q_OBJECT
public:
    // `client` outlives this object.
    explicit BusMenuBarEngine(EngineClient &client, QObject *parent = nullptr);

    // The engine's clock rather than this process's; pendingAutoResume and the meeting label are
    // absolute moments on that clock.
    [[nodiscard]] double now() const override;
    [[nodiscard]] BreakState state() const override;
    [[nodiscard]] double timeRemaining() const override;
    [[nodiscard]] double breakTimeRemaining() const override;
    [[nodiscard]] double intervalSeconds() const override;
    [[nodiscard]] BreakType breakType() const override;
    [[nodiscard]] std::set<PauseReason> pauseReasons() const override;
    // The absolute engine time at which a pause ends, or nullopt when no pause will end by itself.
    [[nodiscard]] std::optional<double> pendingAutoResume() const override;
    [[nodiscard]] CommitmentMode commitmentMode() const override;
    [[nodiscard]] bool committedToday() const override;
    // Set only when a commitment was made today; lockUntilHourPreference is the workday end hour a
    // new commitment would use, 18 when unset.
    [[nodiscard]] std::optional<int> committedLockUntilHour() const override;
    [[nodiscard]] int lockUntilHourPreference() const override;
    [[nodiscard]] int snoozesRemaining() const override;
    [[nodiscard]] int snoozesMax() const override;
    [[nodiscard]] int streakDays() const override;
    [[nodiscard]] int completedToday() const override;
    [[nodiscard]] int dueToday() const override;
    [[nodiscard]] bool streakAtRisk() const override;
    [[nodiscard]] CircadianPeriod circadianPeriod() const override;
    [[nodiscard]] bool meetingConfirmed() const override;
    [[nodiscard]] std::optional<QString> detectionSummary() const override;
    [[nodiscard]] std::optional<QString> upcomingMeetingLabel() const override;
    [[nodiscard]] bool eyeBreakNudging() const override;
    [[nodiscard]] double eyeBreakTimeRemaining() const override;
    [[nodiscard]] QString eyeBreakInstruction() const override;
    void startBreak() override;
    void completeBreak() override;
    void resumeManual() override;
    void pauseUntil(double until) override;
    void popoverOpened() override;
    void actionTapped(const QString &actionId) override;
    void eyeBreakDone() override;
    void eyeBreakDismiss() override;
    [[nodiscard]] QVariantMap stats() override;
    void commit(CommitmentMode mode) override;
    void quit() override;

private:
    // Every call goes straight to the client, so nothing here can go stale between changes.
    EngineClient &m_client;
};

} // namespace stirwell
