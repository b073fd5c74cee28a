#pragma once

#include "models/BreakState.h"
#include "models/BreakType.h"
#include "models/SkipTier.h"

#include <QObject>
#include <QString>

namespace stirwell {

// What a break screen sees of the break engine and asks of it. The engine
// decides every rule: a screen shows these values and passes the person's
// requests on, and a request the engine refuses changes nothing. In the UI
// process this is the engine's session-bus interface.
class OverlayEngine : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString stateName READ stateName NOTIFY changed)
    Q_PROPERTY(double escalationTimeRemaining READ escalationTimeRemaining NOTIFY changed)
    Q_PROPERTY(double breakTimeRemaining READ breakTimeRemaining NOTIFY changed)
    Q_PROPERTY(double breakDurationSeconds READ breakDurationSeconds NOTIFY changed)

public:
    enum class SkipOutcome {
        skipped,
        // The typed phrase is not the challenge; the break goes on.
        wrongPhrase,
        // The engine said no for another reason (too early, none left).
        refused,
    };

    using QObject::QObject;

    [[nodiscard]] virtual BreakState state() const = 0;
    [[nodiscard]] QString stateName() const { return rawValue(state()); }
    [[nodiscard]] virtual double escalationTimeRemaining() const = 0;
    [[nodiscard]] virtual double breakTimeRemaining() const = 0;
    [[nodiscard]] virtual double breakDurationSeconds() const = 0;
    [[nodiscard]] virtual BreakType breakType() const = 0;
    [[nodiscard]] virtual SkipTier skipTier() const = 0;
    [[nodiscard]] virtual bool canSkip() const = 0;
    [[nodiscard]] virtual bool canSnooze() const = 0;
    [[nodiscard]] virtual int snoozesRemaining() const = 0;
    [[nodiscard]] virtual int streakDays() const = 0;
    [[nodiscard]] virtual int completedToday() const = 0;
    // Today's phrase for the typing challenge; empty when the tier has none.
    [[nodiscard]] virtual QString typingChallenge() = 0;
    // Whether the explanation of growing skip friction was ever shown.
    [[nodiscard]] virtual bool skipExplanationSeen() const = 0;
    virtual void markSkipExplanationSeen() = 0;

    Q_INVOKABLE virtual void startBreak() = 0;
    Q_INVOKABLE virtual void snooze() = 0;
    // Asks to skip the break with the typed phrase (ignored at tier 1).
    [[nodiscard]] virtual SkipOutcome skip(const QString &phrase) = 0;

signals:
    // Any value above changed, a countdown included.
    void changed();
};

} // namespace stirwell
