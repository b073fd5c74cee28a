#pragma once

#include "models/BreakState.h"
#include "models/BreakType.h"
#include "models/CircadianPeriod.h"
#include "models/CommitmentMode.h"
#include "models/PauseReason.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <set>

namespace stirwell {

// What the tray popover sees of the break engine and asks of it. The engine
// decides every rule: the popover shows these values and passes the person's
// requests on, and a request the engine refuses changes nothing. In the UI
// process this is the engine's session-bus interface.
class MenuBarEngine : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The engine's clock, seconds since the Unix epoch. The popover never
    // reads a clock of its own.
    [[nodiscard]] virtual double now() const = 0;

    // The break cycle ----------------------------------------------------------
    [[nodiscard]] virtual BreakState state() const = 0;
    [[nodiscard]] virtual double timeRemaining() const = 0;
    [[nodiscard]] virtual double breakTimeRemaining() const = 0;
    [[nodiscard]] virtual double intervalSeconds() const = 0;
    // The kind of the next (or running) break.
    [[nodiscard]] virtual BreakType breakType() const = 0;
    [[nodiscard]] virtual std::set<PauseReason> pauseReasons() const = 0;
    // When a time-boxed pause ends by itself.
    [[nodiscard]] virtual std::optional<double> pendingAutoResume() const = 0;

    // The day --------------------------------------------------------------------
    [[nodiscard]] virtual CommitmentMode commitmentMode() const = 0;
    // A commitment for today is stored.
    [[nodiscard]] virtual bool committedToday() const = 0;
    // Today's commitment's lock hour; nothing without a commitment.
    [[nodiscard]] virtual std::optional<int> committedLockUntilHour() const = 0;
    // The hour a new commitment locks until (the workday's end).
    [[nodiscard]] virtual int lockUntilHourPreference() const = 0;
    [[nodiscard]] virtual int snoozesRemaining() const = 0;
    [[nodiscard]] virtual int snoozesMax() const = 0;
    [[nodiscard]] virtual int streakDays() const = 0;
    // Breaks completed and due today in the current mode.
    [[nodiscard]] virtual int completedToday() const = 0;
    [[nodiscard]] virtual int dueToday() const = 0;
    [[nodiscard]] virtual bool streakAtRisk() const = 0;
    [[nodiscard]] virtual CircadianPeriod circadianPeriod() const = 0;

    // Meetings -------------------------------------------------------------------
    [[nodiscard]] virtual bool meetingConfirmed() const = 0;
    // "Camera and Zoom active", say; nothing when the detector has none.
    [[nodiscard]] virtual std::optional<QString> detectionSummary() const = 0;
    // The next calendar meeting as a line ("Standup in 12 min"), if any.
    [[nodiscard]] virtual std::optional<QString> upcomingMeetingLabel() const = 0;

    // The eye-break reminder -----------------------------------------------------
    [[nodiscard]] virtual bool eyeBreakNudging() const = 0;
    [[nodiscard]] virtual double eyeBreakTimeRemaining() const = 0;
    // The eye exercise's instruction; empty when there is none.
    [[nodiscard]] virtual QString eyeBreakInstruction() const = 0;

    // Requests -------------------------------------------------------------------
    virtual void startBreak() = 0;
    // Ends the running break early, as completed.
    virtual void completeBreak() = 0;
    // Lifts the person's own pause.
    virtual void resumeManual() = 0;
    // Pauses by the person's choice until `until` (seconds since the epoch).
    virtual void pauseUntil(double until) = 0;
    // The popover's main page was shown: the engine reports it and sends the
    // evening wind-down note when one is due.
    virtual void popoverOpened() = 0;
    // The person chose a popover action; the engine reports it under
    // "action_id".
    virtual void actionTapped(const QString &actionId) = 0;
    virtual void eyeBreakDone() = 0;
    virtual void eyeBreakDismiss() = 0;
    // The statistics page's figures as the engine computes them (the keys
    // of StatsVM's map); empty when the engine does not answer.
    [[nodiscard]] virtual QVariantMap stats() = 0;
    // Commits today to `mode` and starts the day with it; the engine
    // refuses while today's commitment is locked.
    virtual void commit(CommitmentMode mode) = 0;
    // Asks the application to quit; the engine refuses while a break is due
    // or running.
    virtual void quit() = 0;

signals:
    // Any value above changed, a countdown included.
    void changed();
};

} // namespace stirwell
