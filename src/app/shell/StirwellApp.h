#pragma once

#include "app/bus/EngineBusObject.h"
#include "app/core/BreakScreenRouter.h"
#include "app/core/MicroBreakRouter.h"
#include "app/core/StreakFollower.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/UiProcess.h"
#include "features/menubar/MenuBarVM.h"
#include "features/microbreak/MicroBreakVM.h"
#include "platform/linux/LinuxMeetingSignals.h"
#include "platform/linux/LinuxSystemIntegration.h"
#include "platform/linux/network/QtNetworkHttpClient.h"
#include "services/engine/BreakScheduler.h"
#include "services/engine/CircadianEngine.h"
#include "services/habits/HabitServices.h"
#include "services/meetings/MeetingDetector.h"
#include "services/observability/HttpObservabilityClient.h"
#include "services/observability/ObservabilityService.h"
#include "services/observability/TimerDiagnosticsLogger.h"
#include "services/ports/DashboardUploader.h"
#include "services/storage/FilePreferencesStore.h"
#include "services/system/IdleDetector.h"
#include "services/system/NotificationServer.h"
#include "services/system/NotificationService.h"
#include "services/system/OncePerTokenGate.h"
#include "services/system/SessionEventSource.h"
#include "services/system/SoundPlayer.h"
#include "services/system/SoundService.h"

#include <QObject>
#include <QString>

#include <memory>

namespace stirwell {

class MomentLog;
class Runtime;
class TrayController;

struct StirwellOptions {
    // The UI process's program and arguments (empty program: it never
    // starts, and break screens fall back to notifications).
    QString uiProgram;
    QStringList uiArguments;
    // Seconds of engine time per real second.
    double timeScale = 1;
    // Print each state change and each change of the tray's label on
    // standard output.
    bool printStates = false;
    // Where the tray and state changes are stamped (when enabled); null:
    // nowhere. Outlives the application.
    const MomentLog *moments = nullptr;
    // End the process once the first break is over (demos).
    bool exitAfterBreak = false;
    // Where the data files live ("daily-records.json", diagnostics).
    QString dataDirectory;
    // Installed resources ("sounds").
    QString shareDirectory;
};

// The composition root: builds every long-lived service once, hands the same
// instances to the views and to each other, and connects them.
class StirwellApp : public QObject {
    Q_OBJECT
public:
    static inline const QString kOnboardingCompletedKey = QStringLiteral("onboardingCompleted");
    static inline const QString kWalkingMeetingKey = QStringLiteral("lastWalkingMeetingSuggestionID");
    static inline const QString kDashboardURLKey = QStringLiteral("dashboardURL");

    StirwellApp(Runtime &runtime, StirwellOptions options, QObject *parent = nullptr);
    ~StirwellApp() override;

    // Launch, then the one-time setup (the tray is created by then, or as
    // soon as a tray host appears).
    void launch();
    // Runs once; later calls do nothing.
    void setup();

    [[nodiscard]] AppDelegate &appDelegate() { return m_appDelegate; }
    [[nodiscard]] BreakScheduler &scheduler() { return m_scheduler; }
    [[nodiscard]] MeetingDetector &meetingDetector() { return m_meetingDetector; }
    [[nodiscard]] MicroBreakVM &microBreakVM() { return m_microBreakVM; }
    [[nodiscard]] UiProcess &uiProcess() { return m_ui; }
    [[nodiscard]] bool showOnboarding() const { return m_showOnboarding; }

private:
    // After the break screens have followed a change of the engine's state:
    // the demo exit.
    void schedulerStateChanged(BreakState, BreakState);
    void completeOnboarding(CommitmentMode mode);
    void setBreakScreensShown(bool shown);
    void setEyeBreakPanelShown(bool shown);
    // The UI process runs while a screen is wanted, and starts a minute
    // before a break screen is likely.
    void updateUiWanted();
    // A click on the tray item: the popover opens or closes.
    void trayActivated(int x, int y);
    void popoverOpened();
    void prestartUiIfBreakIsNear();

    Runtime &m_runtime;
    StirwellOptions m_options;
    FilePreferencesStore m_preferences;
    TimerDiagnosticsLogger m_diagnostics;
    QtNetworkHttpClient m_http;
    HttpObservabilityClient m_observabilityClient;
    ObservabilityService m_observability;
    HabitServices m_habits;
    std::unique_ptr<SessionEventSource> m_sessionEvents;
    AppDelegate m_appDelegate;
    IdleDetector m_idleDetector;
    std::unique_ptr<SoundPlayer> m_soundPlayer;
    SoundService m_soundService;
    CircadianEngine m_circadianEngine;
    NoDashboardUploader m_dashboardSync;
    std::unique_ptr<NotificationServer> m_notificationServer;
    NotificationService m_notificationService;
    BreakScheduler m_scheduler;
    LinuxMeetingSignals m_meetingSignals;
    OncePerTokenGate m_walkingMeetingGate;
    MeetingDetector m_meetingDetector;
    MenuBarVM m_menuBarVM;
    MicroBreakVM m_microBreakVM;
    std::unique_ptr<TrayController> m_tray;
    EngineBusObject m_engineBus;
    UiProcess m_ui;
    BreakScreenRouter m_breakScreens;
    MicroBreakRouter m_microBreakRouter;
    std::unique_ptr<StreakFollower> m_streakFollower;
    const bool m_floatingReminderPlaceable = !LinuxSessionFacts::fromEnvironment().isWayland();
    bool m_showOnboarding;
    bool m_setupComplete = false;
    bool m_sawCompletion = false;
};

} // namespace stirwell
