#include "app/shell/StirwellApp.h"

#include "app/core/StartupSettings.h"
#include "app/core/MomentLog.h"
#include "app/shell/TrayController.h"
#include "platform/linux/LinuxSystemIntegration.h"
#include "runtime/Runtime.h"
#include "services/habits/ExerciseDatabase.h"
#include "services/observability/ObservabilityProviderConfiguration.h"
#include "services/system/IdleTimeSource.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDateTime>
#include <QDir>
#include <QTextStream>

#include <malloc.h>

namespace stirwell {

namespace {

IdleDetector::IdleTimeProvider linuxIdleTimeProvider(const Runtime &runtime, TimerDiagnosticsLogger &diagnostics)
{
    return idleTimeProvider(
        selectIdleTimeSource(linuxIdleTimeSourceCandidates(LinuxSessionFacts::fromEnvironment(), runtime), &diagnostics));
}

QString appId() { return QStringLiteral("com.stirwell.app"); }

// How long posts under way may hold up the end of the process.
constexpr int kShutdownGraceMilliseconds = 1000;

} // namespace

StirwellApp::StirwellApp(Runtime &runtime, StirwellOptions options, QObject *parent)
    : QObject(parent)
    , m_runtime(runtime)
    , m_options(std::move(options))
    , m_diagnostics(m_preferences, runtime, m_options.dataDirectory)
    , m_observabilityClient(m_http, runtime)
    , m_observability(m_preferences, ObservabilityProviderConfiguration::fromBuild(), m_observabilityClient)
    , m_habits(runtime, m_preferences, m_options.dataDirectory, systemRandomSource())
    , m_sessionEvents(createLinuxSessionEventSource())
    , m_appDelegate(runtime, *m_sessionEvents, m_observability)
    , m_idleDetector(runtime, linuxIdleTimeProvider(runtime, m_diagnostics))
    , m_soundPlayer(createLinuxSoundPlayer(appId(), QStringLiteral("Stirwell")))
    , m_soundService(*m_soundPlayer, m_preferences, m_options.shareDirectory + QStringLiteral("/sounds"))
    , m_circadianEngine(runtime)
    , m_notificationServer(createLinuxNotificationServer(appId(), QStringLiteral("Stirwell")))
    , m_notificationService(*m_notificationServer, m_preferences, runtime)
    , m_scheduler(runtime, m_idleDetector, m_habits.snoozeBudget(), m_habits.skipFriction(), m_habits.streakTracker(),
                  m_soundService, m_circadianEngine, m_dashboardSync, m_notificationService, m_observability,
                  &m_diagnostics)
    , m_meetingSignals(runtime, m_preferences)
    , m_walkingMeetingGate(kWalkingMeetingKey, m_preferences)
    , m_meetingDetector(runtime, m_preferences, m_meetingSignals.sources(),
                        [this](const QString &token) { return m_walkingMeetingGate.claim(token); }, &m_diagnostics)
    , m_menuBarVM(m_preferences)
    , m_microBreakVM(runtime,
                     ExerciseProvider(ExerciseDatabase::load(ExerciseDatabase::kBundledPath), systemRandomSource()),
                     m_observability, &m_diagnostics)
    , m_engineBus(m_scheduler, runtime, m_preferences, &m_meetingDetector,
                  {.requestQuit = [this] { return m_appDelegate.requestUserQuit(); },
                   .activate = [this] { m_appDelegate.bringForward(); },
                   .completeOnboarding = [this](CommitmentMode mode) { completeOnboarding(mode); },
                   .popoverOpened = [this] { popoverOpened(); },
                   .popoverActionTapped =
                       [this](const QString &id) {
                           m_observability.track(AnalyticsEvent::popoverActionTapped,
                                                 {{AnalyticsProperty::actionId, id}});
                       },
                   .popoverShownChanged = [this](bool) { updateUiWanted(); }})
    , m_ui(m_options.uiProgram, m_options.uiArguments, QDBusConnection::sessionBus())
    , m_breakScreens(m_scheduler,
                     {.presenting = [this] { return m_meetingDetector.currentState().suppressOverlays(); },
                      .overlayVisible = [this] { return m_engineBus.breakScreensShown(); },
                      .showOverlay = [this] { setBreakScreensShown(true); },
                      .hideOverlay = [this] { setBreakScreensShown(false); },
                      .sendBreakReminder =
                          [this](BreakType type) { m_notificationService.sendBreakReminder(type); }})
    , m_microBreakRouter(runtime, m_microBreakVM, m_preferences,
                         {.presenting = [this] { return m_meetingDetector.currentState().suppressOverlays(); },
                          .setMenuBarNudging = [this](bool nudging) { m_menuBarVM.setMicroBreakNudging(nudging); },
                          .showPanel =
                              [this] {
                                  // Under Wayland a window can neither place itself
                                  // nor stay above others: a notification instead.
                                  if (m_floatingReminderPlaceable)
                                      setEyeBreakPanelShown(true);
                                  else
                                      m_notificationService.sendMicroBreakNudge();
                              },
                          .hidePanel = [this] { setEyeBreakPanelShown(false); },
                          .sendNudgeNotification = [this] { m_notificationService.sendMicroBreakNudge(); }})
    , m_showOnboarding(!m_preferences.boolValue(kOnboardingCompletedKey).value_or(false))
{
    m_engineBus.setTimeScale(m_options.timeScale);
    m_engineBus.setMicroBreaks(&m_microBreakVM);
    // Screens that cannot show leave the break to a notification. Without
    // the first-launch window, Stirwell starts as its button would (the
    // normal mode), and the window is offered again at the next launch.
    connect(&m_ui, &UiProcess::unavailable, this, [this] {
        if (m_engineBus.breakScreensShown())
            m_notificationService.sendBreakReminder(m_scheduler.currentBreakType());
        if (m_engineBus.eyeBreakPanelShown())
            m_notificationService.sendMicroBreakNudge();
        if (m_showOnboarding && !m_scheduler.isActive()) {
            m_scheduler.configure(CommitmentMode::normal);
            applyStoredSettingsAndStart(m_preferences, m_runtime, m_scheduler, m_microBreakRouter.startupControl());
        }
    });
    connect(&m_appDelegate, &AppDelegate::bringForwardRequested, this, [this] {
        emit m_engineBus.BringForward();
        updateUiWanted();
    });
    if (m_options.moments) {
        connect(&m_ui, &UiProcess::starting, this,
                [this] { m_options.moments->print(QStringLiteral("screens process starting")); });
        connect(&m_ui, &UiProcess::up, this, [this] { m_options.moments->print(QStringLiteral("screens process up")); });
    }
    connect(&m_scheduler, &BreakScheduler::timeRemainingChanged, this, &StirwellApp::prestartUiIfBreakIsNear);

    // Stamped at the change itself: break-screen latency counts from here.
    if (m_options.printStates && m_options.moments)
        connect(&m_scheduler, &BreakScheduler::stateChanged, this, [this](BreakState newState, BreakState oldState) {
            m_options.moments->print(QStringLiteral("%1 state %2 -> %3")
                                         .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")),
                                              rawValue(oldState), rawValue(newState)));
        });
    // The state-change handler runs after the change, once per change, and
    // after the break screens have followed it.
    connect(&m_scheduler, &BreakScheduler::stateChanged, this, &StirwellApp::schedulerStateChanged,
            Qt::QueuedConnection);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        m_appDelegate.applicationWillTerminate();
        m_ui.stop();
        // "app.terminated" and whatever else is under way get a moment to
        // reach their endpoints, never more: quitting must stay prompt.
        (void)m_http.finishPending(kShutdownGraceMilliseconds);
    });
}

StirwellApp::~StirwellApp()
{
    m_tray.reset();
    m_streakFollower.reset();
    m_scheduler.onQuietHoursChanged = {};
    m_scheduler.upcomingMeetingProvider = {};
}

void StirwellApp::launch()
{
    m_appDelegate.applicationDidFinishLaunching();
    m_tray = std::make_unique<TrayController>(m_menuBarVM, m_scheduler, m_meetingDetector, m_appDelegate);
    if (m_options.moments) {
        connect(m_tray.get(), &TrayController::trayShown, this,
                [this] { m_options.moments->print(QStringLiteral("tray ready")); });
        connect(m_tray.get(), &TrayController::activated, this,
                [this] { m_options.moments->print(QStringLiteral("tray clicked")); });
        if (m_options.printStates)
            connect(m_tray.get(), &TrayController::labelChanged, this, [this](const QString &icon, const QString &text) {
                m_options.moments->print(QStringLiteral("label %1 \"%2\"").arg(icon, text));
            });
    }
    connect(m_tray.get(), &TrayController::activated, this, &StirwellApp::trayActivated);
    m_tray->start();
    // Others see and drive the engine through the session bus (the name
    // itself was claimed at start, as the single-instance guard).
    if (!m_engineBus.exportOn(QDBusConnection::sessionBus()))
        qWarning("stirwell: no session bus; the screens fall back to notifications");
    setup();
}

void StirwellApp::setup()
{
    if (m_setupComplete)
        return;
    m_setupComplete = true;

    m_appDelegate.scheduler = &m_scheduler;
    m_appDelegate.meetingDetector = &m_meetingDetector;
    m_appDelegate.notificationService = &m_notificationService;
    SessionWiring &wiring = m_appDelegate.wiring();
    wiring.setScheduler(&m_scheduler);
    // Eye breaks: sleep, lock and quiet hours pause and resume them, they
    // run only while the engine counts, and each finished one is recorded.
    m_microBreakRouter.attach(wiring);
    m_microBreakRouter.followScheduler(m_scheduler);
    m_microBreakRouter.recordCompletionsIn(m_habits.streakTracker());

    // Meetings pause the engine and offer a break afterwards.
    QPointer<NotificationService> notifications(&m_notificationService);
    m_meetingDetector.onMeetingStarted = [&wiring] { wiring.meetingStarted(); };
    m_meetingDetector.onMeetingEnded = [&wiring](int minutes) { wiring.meetingEnded(minutes); };
    m_meetingDetector.onPostMeetingBreakReady = [&wiring](int minutes) { wiring.postMeetingBreakReady(minutes); };
    m_meetingDetector.onWalkingMeetingSuggestion = [notifications](const QString &title) {
        if (NotificationService *service = notifications.data())
            service->sendWalkingMeetingSuggestion(title);
    };
    QPointer<MeetingDetector> detector(&m_meetingDetector);
    m_scheduler.upcomingMeetingProvider = [detector]() -> std::optional<UpcomingMeeting> {
        if (const MeetingDetector *d = detector.data())
            return d->upcomingMeeting();
        return std::nullopt;
    };
    m_meetingDetector.setDetectBrowserMeetings(
        m_preferences.boolValue(MeetingDetector::kDetectBrowserMeetingsKey).value_or(true));
    connect(&m_preferences, &PreferencesStore::changed, this, [this](const QString &key) {
        if (key == MeetingDetector::kDetectBrowserMeetingsKey)
            m_meetingDetector.setDetectBrowserMeetings(
                m_preferences.boolValue(MeetingDetector::kDetectBrowserMeetingsKey).value_or(true));
    });
    m_meetingDetector.start();

    m_notificationService.requestPermission();
    m_scheduler.onQuietHoursChanged = [&wiring](bool inside) { wiring.quietHoursChanged(inside); };

    // The label's streak follows every recorded outcome and the change of day.
    m_streakFollower = std::make_unique<StreakFollower>(m_runtime, m_scheduler,
                                                        [this](int days) { m_menuBarVM.setStreakDays(days); });
    if (!m_showOnboarding) {
        applyStoredSettingsAndStart(m_preferences, m_runtime, m_scheduler, m_microBreakRouter.startupControl());
    } else {
        m_engineBus.setOnboardingNeeded(true);
        updateUiWanted();
    }
}

void StirwellApp::completeOnboarding(CommitmentMode mode)
{
    m_preferences.setBool(kOnboardingCompletedKey, true);
    m_scheduler.configure(mode);
    m_scheduler.start();
    // The eye breaks start with the day's work, from the stored settings.
    const MicroBreakSettings micro = storedMicroBreakSettings(m_preferences);
    m_microBreakVM.configure(micro.enabled, micro.intervalMinutes);
    m_microBreakVM.start();
    m_showOnboarding = false;
    m_engineBus.setOnboardingNeeded(false);
    updateUiWanted();
}

void StirwellApp::setBreakScreensShown(bool shown)
{
    // Break screens cover the popover: it closes for them.
    if (shown)
        m_engineBus.setPopoverShown(false);
    m_engineBus.setBreakScreensShown(shown);
    updateUiWanted();
}

void StirwellApp::setEyeBreakPanelShown(bool shown)
{
    m_engineBus.setEyeBreakPanelShown(shown);
    updateUiWanted();
}

void StirwellApp::updateUiWanted()
{
    m_ui.setWanted(m_engineBus.breakScreensShown() || m_engineBus.onboardingNeeded() || m_engineBus.popoverShown()
                   || m_engineBus.eyeBreakPanelShown());
}

void StirwellApp::trayActivated(int x, int y)
{
    // The first-launch window and the break screens come before the popover.
    if (m_engineBus.onboardingNeeded() || m_engineBus.breakScreensShown()) {
        m_appDelegate.bringForward();
        return;
    }
    m_engineBus.togglePopover(x, y);
}

void StirwellApp::popoverOpened()
{
    m_observability.track(AnalyticsEvent::popoverOpened);
    if (m_scheduler.shouldShowWindDown())
        m_notificationService.sendWindDownNudgeIfNeeded();
}

void StirwellApp::prestartUiIfBreakIsNear()
{
    // A minute ahead in real time: the UI process's start (Qt Quick and the
    // break screen's QML) is then behind it when the first screen is due.
    constexpr double kPrestartSeconds = 60;
    if (m_scheduler.state() == BreakState::counting && !m_ui.isRunning()
        && m_scheduler.timeRemaining() <= kPrestartSeconds * m_options.timeScale)
        m_ui.prestart();
}

void StirwellApp::schedulerStateChanged(BreakState, BreakState oldState)
{
    // Use the state current now: the handler runs after the change.
    const BreakState state = m_scheduler.state();
    // A break is over: what it allocated (its bus traffic, the tray's
    // pictures) goes back to the system for the long count to the next one.
    if (isOverlayVisible(oldState) && !isOverlayVisible(state))
        malloc_trim(0);
    if (state == BreakState::due)
        m_ui.prestart();
    if (state == BreakState::completed)
        m_sawCompletion = true;
    else if (m_options.exitAfterBreak && state == BreakState::counting && m_sawCompletion)
        QCoreApplication::quit();
}

} // namespace stirwell
