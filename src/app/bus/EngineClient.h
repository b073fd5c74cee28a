#pragma once

#include "features/overlay/OverlayEngine.h"
#include "models/CommitmentMode.h"
#include "runtime/Job.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace stirwell {

class Runtime;

// The running engine as the UI process sees it, over its session-bus
// interface com.stirwell.Engine1: every property is read once, then follows
// PropertiesChanged. The engine announces its countdowns only now and then;
// between announcements they are extrapolated on the runtime's clock from
// the state, and `changed` is emitted once a second while a break screen
// shows one running.
// Requests go to the engine, which decides: nothing here checks a rule.
class EngineClient : public OverlayEngine {
    Q_OBJECT

public:
    // `runtime` runs at the engine's time scale and outlives this object.
    EngineClient(const QDBusConnection &bus, Runtime &runtime, QObject *parent = nullptr);
    ~EngineClient() override;

    // Reads every property and follows their changes; false when the engine
    // does not answer.
    [[nodiscard]] bool connectToEngine();

    [[nodiscard]] BreakState state() const override;
    [[nodiscard]] double escalationTimeRemaining() const override;
    [[nodiscard]] double breakTimeRemaining() const override;
    [[nodiscard]] double breakDurationSeconds() const override;
    [[nodiscard]] BreakType breakType() const override;
    [[nodiscard]] SkipTier skipTier() const override;
    [[nodiscard]] bool canSkip() const override;
    [[nodiscard]] bool canSnooze() const override;
    [[nodiscard]] int snoozesRemaining() const override;
    [[nodiscard]] int streakDays() const override;
    [[nodiscard]] int completedToday() const override;
    [[nodiscard]] QString typingChallenge() override;
    [[nodiscard]] bool skipExplanationSeen() const override;
    void markSkipExplanationSeen() override;
    void startBreak() override;
    void snooze() override;
    [[nodiscard]] SkipOutcome skip(const QString &phrase) override;

    [[nodiscard]] double timeRemaining() const;
    [[nodiscard]] double timeScale() const;
    [[nodiscard]] bool breakScreensShown() const;
    [[nodiscard]] bool onboardingNeeded() const;

    // The engine's wall clock, which may run faster than real time.
    [[nodiscard]] double engineNow() const;
    // A property as last announced (invalid when never).
    [[nodiscard]] QVariant value(const QString &name) const { return m_values.value(name); }
    [[nodiscard]] bool popoverShown() const;
    // The point the popover opens beside; none when the engine does not know.
    [[nodiscard]] std::optional<QPoint> popoverAnchor() const;
    [[nodiscard]] bool eyeBreakPanelShown() const;
    [[nodiscard]] bool eyeBreakNudging() const;
    // The eye-break reminder's seconds left, run on since announced.
    [[nodiscard]] double eyeBreakTimeRemaining() const;

    void emergencyBypass();
    void takeBreak();
    void endBreak();
    void resume();
    void pauseUntil(double until);
    void closePopover();
    void popoverOpened();
    void popoverActionTapped(const QString &actionId);
    void eyeBreakDone();
    void eyeBreakDismiss();
    // Asks to quit; the engine's quit guard may refuse (and bring the
    // screens forward).
    void quit();
    void completeOnboarding(CommitmentMode mode);
    // The statistics page's figures; empty when the engine does not answer.
    [[nodiscard]] QVariantMap stats();
    // Today's commitment, as the commitment page's "Start my day".
    void commit(CommitmentMode mode);

signals:
    void stateChanged();
    void breakScreensShownChanged();
    void onboardingNeededChanged();
    void popoverShownChanged();
    void eyeBreakPanelShownChanged();
    // The engine asks for whatever is shown to come to the front.
    void bringForwardRequested();
    // The engine's bus name went away: it quit or died.
    void engineVanished();

private Q_SLOTS:
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void apply(const QVariantMap &values);
    // A countdown as announced, run on since then while `runs` holds.
    [[nodiscard]] double countdown(const QString &name, bool runs) const;
    void updateTick();
    [[nodiscard]] static QDBusMessage methodCall(const QString &method, const QVariantList &arguments = {});
    void callWithoutReply(const QString &method, const QVariantList &arguments = {});

    QDBusConnection m_bus;
    Runtime &m_runtime;
    QVariantMap m_values;
    // When each countdown was last announced, on the runtime's clock.
    QHash<QString, double> m_announcedAt;
    // The engine's wall clock minus this runtime's, read once at connect.
    double m_clockOffset = 0;
    Job m_tick;
};

} // namespace stirwell
