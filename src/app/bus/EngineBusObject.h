#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include "models/CommitmentMode.h"

#include <functional>
#include <optional>

namespace stirwell {

class BreakScheduler;
class MeetingDetector;
class MicroBreakVM;
class PreferencesStore;
class Runtime;

// The engine as others see it on the session bus: the interface
// com.stirwell.Engine1 (data/dbus/com.stirwell.Engine1.xml) at
// /com/stirwell/Engine, for the tray's menu, `stirwell ctl`, bars and other
// screens. Every rule stays with the engine: a method it refuses fails with
// com.stirwell.Error.NotAllowed and the reason, and nothing is changed.
//
// Properties are announced with PropertiesChanged when their values change.
// The two countdowns are announced with the state, when they start or stop
// running (the countdown stands still while the user is away), when they
// jump (a snooze), and at most once a minute otherwise, so that a listener
// is not woken every second: listeners extrapolate.
class EngineBusObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.stirwell.Engine1")
    Q_PROPERTY(QString State READ state)
    Q_PROPERTY(double TimeRemaining READ timeRemaining)
    Q_PROPERTY(double BreakTimeRemaining READ breakTimeRemaining)
    Q_PROPERTY(double IntervalSeconds READ intervalSeconds)
    Q_PROPERTY(double BreakDurationSeconds READ breakDurationSeconds)
    Q_PROPERTY(QString BreakType READ breakType)
    Q_PROPERTY(QStringList PauseReasons READ pauseReasons)
    Q_PROPERTY(qlonglong PausedUntil READ pausedUntil)
    Q_PROPERTY(QString CommitmentMode READ commitmentMode)
    Q_PROPERTY(bool CommittedToday READ committedToday)
    Q_PROPERTY(int SnoozesLeft READ snoozesLeft)
    Q_PROPERTY(int SnoozeAllowance READ snoozeAllowance)
    Q_PROPERTY(QString SkipTier READ skipTier)
    Q_PROPERTY(int StreakDays READ streakDays)
    Q_PROPERTY(int CompletedToday READ completedToday)
    Q_PROPERTY(int DueToday READ dueToday)
    Q_PROPERTY(bool MeetingConfirmed READ meetingConfirmed)
    Q_PROPERTY(qlonglong NextMeetingStart READ nextMeetingStart)
    Q_PROPERTY(double EscalationTimeRemaining READ escalationTimeRemaining)
    Q_PROPERTY(bool CanSkip READ canSkip)
    Q_PROPERTY(bool CanSnooze READ canSnooze)
    Q_PROPERTY(bool BreakScreensShown READ breakScreensShown)
    Q_PROPERTY(bool OnboardingNeeded READ onboardingNeeded)
    Q_PROPERTY(bool SkipExplanationSeen READ skipExplanationSeen)
    Q_PROPERTY(double TimeScale READ timeScale)
    Q_PROPERTY(bool StreakAtRisk READ streakAtRisk)
    Q_PROPERTY(QString CircadianPeriod READ circadianPeriod)
    Q_PROPERTY(int LockUntilHour READ lockUntilHour)
    Q_PROPERTY(int WorkdayEndHour READ workdayEndHour)
    Q_PROPERTY(bool CommitmentLocked READ commitmentLocked)
    Q_PROPERTY(QString MeetingSummary READ meetingSummary)
    Q_PROPERTY(QString NextMeetingTitle READ nextMeetingTitle)
    Q_PROPERTY(bool PopoverShown READ popoverShown)
    Q_PROPERTY(int PopoverAnchorX READ popoverAnchorX)
    Q_PROPERTY(int PopoverAnchorY READ popoverAnchorY)
    Q_PROPERTY(bool EyeBreakNudging READ eyeBreakNudging)
    Q_PROPERTY(double EyeBreakTimeRemaining READ eyeBreakTimeRemaining)
    Q_PROPERTY(QString EyeBreakInstruction READ eyeBreakInstruction)
    Q_PROPERTY(bool EyeBreaksEnabled READ eyeBreaksEnabled)
    Q_PROPERTY(bool EyeBreakPanelShown READ eyeBreakPanelShown)
    Q_PROPERTY(int EyeBreaksCompleted READ eyeBreaksCompleted)

public:
    static inline const QString kServiceName = QStringLiteral("com.stirwell.app");
    static inline const QString kObjectPath = QStringLiteral("/com/stirwell/Engine");
    static inline const QString kInterfaceName = QStringLiteral("com.stirwell.Engine1");
    static inline const QString kNotAllowed = QStringLiteral("com.stirwell.Error.NotAllowed");
    // The reason given when a skip's phrase is not today's challenge.
    static inline const QString kPhraseMismatch = QStringLiteral("the phrase does not match");
    static inline const QString kSkipExplanationSeenKey = QStringLiteral("hasSeenSkipExplanation");

    // What the application does for the methods that reach beyond the
    // break engine; empty ones are refused.
    struct Hooks {
        // Asks the quit guard; says whether the quit goes ahead.
        std::function<bool()> requestQuit;
        // A second launch or a click asked Stirwell to come forward.
        std::function<void()> activate;
        // The first-launch window finished with the chosen mode.
        std::function<void(CommitmentMode)> completeOnboarding;
        // The popover's main page was shown (analytics, the wind-down note).
        std::function<void()> popoverOpened;
        // A control of the popover was used, by its action identifier.
        std::function<void(const QString &)> popoverActionTapped;
        // The popover was asked to show or to close: the UI process follows.
        std::function<void(bool)> popoverShownChanged;
    };

    // Everything given must outlive this object; `meetings` may be null.
    EngineBusObject(BreakScheduler &scheduler, const Runtime &runtime, PreferencesStore &preferences,
                    const MeetingDetector *meetings, Hooks hooks, QObject *parent = nullptr);

    // Exports the object on the session bus; false when there is no session
    // bus. Claiming the name is the caller's business.
    [[nodiscard]] bool exportOn(const QDBusConnection &bus);

    // Whether break screens are wanted now (the engine's decision, which the
    // UI process follows), and whether the first-launch window is.
    void setBreakScreensShown(bool shown);
    void setOnboardingNeeded(bool needed);
    // The eye-break cadence shown and driven on the bus (held weakly; none:
    // no eye break ever runs).
    void setMicroBreaks(MicroBreakVM *microBreaks);
    // Whether the floating eye-break reminder is wanted now (the engine's
    // decision, which the UI process follows).
    void setEyeBreakPanelShown(bool shown);
    // Seconds of engine time per real second (1 but in demos and tests),
    // for listeners that extrapolate the countdowns.
    void setTimeScale(double scale) { m_timeScale = scale; }
    // Opens the popover beside (x, y) on screen (the tray item's click; -1
    // when unknown), or closes it when it is open.
    void togglePopover(int x, int y);
    void setPopoverShown(bool shown);

    [[nodiscard]] QString state() const;
    [[nodiscard]] double timeRemaining() const;
    [[nodiscard]] double breakTimeRemaining() const;
    [[nodiscard]] double intervalSeconds() const;
    [[nodiscard]] double breakDurationSeconds() const;
    [[nodiscard]] QString breakType() const;
    [[nodiscard]] QStringList pauseReasons() const;
    [[nodiscard]] qlonglong pausedUntil() const;
    [[nodiscard]] QString commitmentMode() const;
    [[nodiscard]] bool committedToday() const;
    [[nodiscard]] int snoozesLeft() const;
    [[nodiscard]] int snoozeAllowance() const;
    [[nodiscard]] QString skipTier() const;
    [[nodiscard]] int streakDays() const;
    [[nodiscard]] int completedToday() const;
    [[nodiscard]] int dueToday() const;
    [[nodiscard]] bool meetingConfirmed() const;
    [[nodiscard]] qlonglong nextMeetingStart() const;
    [[nodiscard]] double escalationTimeRemaining() const;
    [[nodiscard]] bool canSkip() const;
    [[nodiscard]] bool canSnooze() const;
    [[nodiscard]] bool breakScreensShown() const { return m_breakScreensShown; }
    [[nodiscard]] bool onboardingNeeded() const { return m_onboardingNeeded; }
    [[nodiscard]] bool skipExplanationSeen() const;
    [[nodiscard]] double timeScale() const { return m_timeScale; }
    [[nodiscard]] bool streakAtRisk() const;
    [[nodiscard]] QString circadianPeriod() const;
    // The hour until which today's commitment is locked: the commitment's
    // own, else the stored "lockUntilHour" (0 meaning 18).
    [[nodiscard]] int lockUntilHour() const;
    // Where the workday ends: the stored "lockUntilHour", 0 meaning 18.
    [[nodiscard]] int workdayEndHour() const;
    // Today's commitment exists and its lock hour has not come yet: a new
    // commitment is refused.
    [[nodiscard]] bool commitmentLocked() const;
    // How the current meeting was recognised; empty without one.
    [[nodiscard]] QString meetingSummary() const;
    // The next calendar meeting's title; empty without one or without title.
    [[nodiscard]] QString nextMeetingTitle() const;
    [[nodiscard]] bool popoverShown() const { return m_popoverShown; }
    [[nodiscard]] int popoverAnchorX() const { return m_popoverAnchorX; }
    [[nodiscard]] int popoverAnchorY() const { return m_popoverAnchorY; }
    [[nodiscard]] bool eyeBreakNudging() const;
    [[nodiscard]] double eyeBreakTimeRemaining() const;
    [[nodiscard]] QString eyeBreakInstruction() const;
    [[nodiscard]] bool eyeBreaksEnabled() const;
    [[nodiscard]] bool eyeBreakPanelShown() const { return m_eyeBreakPanelShown; }
    [[nodiscard]] int eyeBreaksCompleted() const;

Q_SIGNALS:
    // Whatever Stirwell shows should come to the front (a second launch,
    // a refused quit): sent on the bus for the UI process.
    void BringForward();

public Q_SLOTS:
    void TakeBreak();
    void StartBreak();
    void EndBreak();
    void Snooze();
    void Skip(const QString &phrase);
    void EmergencyBypass();
    void PauseFor(uint minutes);
    void PauseUntil(qlonglong until);
    void Resume();
    void Quit();
    QString TypingChallenge();
    void MarkSkipExplanationSeen();
    void CompleteOnboarding(const QString &mode);
    // Commits today to a mode, as the commitment screen's "Start my day"
    // does: the commitment is stored (locked until the stored workday end),
    // the engine takes the mode and starts. Refused for an unknown mode,
    // before onboarding is complete, and while today's commitment is locked.
    void Commit(const QString &mode);
    // The statistics page's figures, freshly read from the engine, by name
    // (see StatsFigures::toVariantMap). Reading them creates today's record
    // when there is none yet.
    QVariantMap Stats();
    void Activate();
    // The popover: opened or closed as by a click on the tray item, closed
    // by the popover itself (Escape, a click elsewhere), and what it reports.
    void TogglePopover(int x, int y);
    void ClosePopover();
    void PopoverOpened();
    void PopoverActionTapped(const QString &actionId);
    // The engine's wall clock (seconds since the epoch), which runs faster
    // than real time in demos and tests.
    double Now();
    // The running eye break is done (the Done button) or dismissed.
    void EyeBreakDone();
    void EyeBreakDismiss();

private:
    // Announces what changed since the last announcement. With
    // `countdownsToo`, the countdowns are announced whenever they differ.
    void announce(bool countdownsToo);
    void flush();
    void countdownStep();
    [[nodiscard]] QVariantMap snapshot() const;
    [[nodiscard]] bool refuse(const QString &reason);
    [[nodiscard]] bool breakIsDue() const;
    // When today's commitment stops being locked; nothing when it is not.
    [[nodiscard]] std::optional<double> commitmentLockEnds() const;

    BreakScheduler &m_scheduler;
    const Runtime &m_runtime;
    PreferencesStore &m_preferences;
    const MeetingDetector *m_meetings;
    Hooks m_hooks;
    bool m_breakScreensShown = false;
    bool m_onboardingNeeded = false;
    QPointer<MicroBreakVM> m_microBreaks;
    bool m_eyeBreakPanelShown = false;
    double m_timeScale = 1;
    bool m_popoverShown = false;
    int m_popoverAnchorX = -1;
    int m_popoverAnchorY = -1;
    std::optional<QDBusConnection> m_bus;
    QVariantMap m_announced;
    // When CommitmentLocked, as last announced, turns false by itself.
    std::optional<double> m_commitmentLockEnds;
    // The countdowns as last announced, when, and whether they ran then.
    struct Countdowns {
        double work = 0;
        double breakTime = 0;
        double escalation = 0;
        double at = 0;
        bool workRuns = false;
        bool breakRuns = false;
    };
    Countdowns m_countdowns;
    // The previous step's values, to tell a running countdown from one that
    // stands still.
    Countdowns m_previousStep;
    // When the current break screen began: the skip wait counts from it.
    double m_escalationStartedAt = 0;
    // Whether the countdowns' running was just observed (else it is assumed
    // from the state), and what the queued announcement will carry.
    bool m_countdownsObserved = false;
    bool m_countdownsPending = false;
    bool m_flushQueued = false;
};

} // namespace stirwell
