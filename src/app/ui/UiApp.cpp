/*
 * Keeps the UI process in step with the engine client. Each change signal about a surface (break
 * screens, onboarding window, tray popover, eye-break reminder) runs a follow method that shows or
 * hides that surface. The popover, the reminder and the onboarding window are created on first
 * need; the break screens exist from the start and own the QML engine the small windows load into.
 * Once nothing is shown, the process lingers and then exits unless a break is imminent. With a
 * capture directory set, it also saves screenshots. An application-wide filter handles Ctrl+Q and
 * Ctrl+Alt+Q.
 */
#include "app/ui/UiApp.h"

#include "app/core/MomentLog.h"
#include "app/ui/OnboardingWindow.h"
#include "runtime/Runtime.h"
#include "services/habits/DailyCommitment.h"
#include "services/habits/ExerciseDatabase.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QTextStream>

namespace stirwell {

namespace {

// How long the process stays after its last screen closed, in real seconds.
constexpr double kLingerSeconds = 10;
// A break screen this close (real seconds of work left) keeps it running.
constexpr double kImminentSeconds = 75;

// Saves a capture and says where, for demos and tests.
void saveScreenshot(const QImage &image, const QString &path)
{
    // A null image is skipped, and a failed save prints nothing.
    if (!image.isNull() && image.save(path))
        QTextStream(stdout) << "screenshot " << path << Qt::endl;
}

} // namespace

UiApp::UiApp(Runtime &runtime, const QDBusConnection &bus, UiOptions options, QObject *parent)
    : QObject(parent)
    , m_runtime(runtime)
    , m_bus(bus)
    , m_options(std::move(options))
    , m_engine(bus, runtime)
    , m_menuBarEngine(m_engine)
    , m_menuBar(m_menuBarPreferences, MenuBarDisplayStyle::adaptive)
    , m_popoverVM(m_menuBarEngine, m_menuBar, runtime.calendar())
{
    // The instant flag is on exactly when a capture directory is set, so captured screens show
    // final states rather than mid-fade frames.
    auto context = std::make_unique<OverlayPanelContext>(OverlayPanelContext{
        runtime, m_engine, ExerciseDatabase::load(ExerciseDatabase::kBundledPath), m_options.animationDirectory,
        !m_options.captureDirectory.isEmpty(), m_options.moments});
    m_breakScreens = std::make_unique<BreakScreens>(std::move(context));
    connect(m_breakScreens.get(), &BreakScreens::allClosed, this, &UiApp::scheduleExitCheck);
    connect(&m_engine, &EngineClient::breakScreensShownChanged, this, &UiApp::followBreakScreens);
    connect(&m_engine, &EngineClient::onboardingNeededChanged, this, &UiApp::followOnboarding);
    connect(&m_engine, &EngineClient::popoverShownChanged, this, &UiApp::followPopover);
    connect(&m_engine, &EngineClient::eyeBreakPanelShownChanged, this, &UiApp::followEyeBreakPanel);
    connect(&m_engine, &EngineClient::bringForwardRequested, this, &UiApp::bringForward);
    connect(&m_engine, &EngineClient::engineVanished, this, &UiApp::engineVanished);
    // Queued, so the capture runs from the event loop after the state change's direct handlers
    // have shown or hidden the panels.
    if (!m_options.captureDirectory.isEmpty())
        connect(&m_engine, &EngineClient::stateChanged, this, &UiApp::captureBreakScreens, Qt::QueuedConnection);
    // Application-wide, so key presses addressed to any window pass through eventFilter below.
    qGuiApp->installEventFilter(this);
}

UiApp::~UiApp()
{
    delete m_onboarding.data();
    // Their windows were made in the break screens' QML engine.
    m_popover.reset();
    m_eyeBreakPanel.reset();
    m_breakScreens.reset();
}

bool UiApp::start()
{
    // On failure nothing is shown or scheduled, and the caller receives false.
    if (!m_engine.connectToEngine())
        return false;
    // The change signals report only later changes, so each surface is first brought in line with
    // the engine's current state.
    followOnboarding();
    followBreakScreens();
    followPopover();
    followEyeBreakPanel();
    // The reply is discarded; start continues whether or not the name was obtained.
    if (QDBusConnectionInterface *bus = m_bus.interface())
        (void)bus->registerService(kServiceName, QDBusConnectionInterface::DontQueueService,
                                   QDBusConnectionInterface::DontAllowReplacement);
    // With nothing asked for, the linger countdown starts at once, so a process with nothing to do
    // exits.
    if (!showsAnything())
        scheduleExitCheck();
    // The break screen's QML is compiled half a second later, when
    // whatever was asked for first is on screen, so that a break finds it
    // ready.
    m_prepareBreakScreens = m_runtime.after(0.5 * m_engine.timeScale(), [this] { m_breakScreens->prepare(); });
    return true;
}

void UiApp::followBreakScreens()
{
    // Showing cancels a pending exit. Hiding fades the panels out, and allClosed then schedules
    // the exit check.
    if (m_engine.breakScreensShown()) {
        m_exitCheck.cancel();
        m_breakScreens->show();
    } else {
        m_breakScreens->hide();
    }
}

void UiApp::followOnboarding()
{
    // Closing deletes the window (WA_DeleteOnClose), and its destroyed signal schedules the exit
    // check.
    if (!m_engine.onboardingNeeded()) {
        if (m_onboarding)
            m_onboarding->close();
        return;
    }
    // Already open: a second window is never made.
    if (m_onboarding)
        return;
    m_exitCheck.cancel();
    // The m_onboarding check covers the case where the engine's answer has already closed the
    // window through followOnboarding.
    auto *window = new OnboardingWindow([this](CommitmentMode mode) {
        m_engine.completeOnboarding(mode);
        if (m_onboarding)
            m_onboarding->close();
    });
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Queued, so showsAnything runs from the event loop once the window's destruction is complete.
    connect(window, &QObject::destroyed, this, &UiApp::scheduleExitCheck, Qt::QueuedConnection);
    m_onboarding = window;
    window->show();
    window->raise();
    window->activateWindow();
}

std::unique_ptr<SmallWindow> UiApp::makeWindow(SmallWindow::Kind kind, const QString &file, const QString &name)
{
    // Synchronous loading lets isReady be checked immediately. Loading into the break screens'
    // engine reuses the one QML engine of the process.
    QQmlComponent component(&m_breakScreens->qmlEngine(), QUrl(QStringLiteral("qrc:/stirwell/menubar/") + file),
                            QQmlComponent::PreferSynchronous);
    if (!component.isReady()) {
        QTextStream(stderr) << "stirwell-ui: the " << name << " did not load: " << component.errorString() << '\n';
        return nullptr;
    }
    // Both small windows share m_popoverVM as their vm.
    auto window = std::make_unique<SmallWindow>(kind, component, &m_popoverVM, m_options.moments, name);
    if (!window->isValid())
        return nullptr;
    if (!m_options.captureDirectory.isEmpty())
        connect(window->window(), &QWindow::visibleChanged, this, [this, raw = window.get(), name](bool visible) {
            if (visible)
                captureSmallWindow(raw, name);
        });
    return window;
}

void UiApp::followPopover()
{
    // Hiding may leave nothing on screen, so an exit check is scheduled; scheduleExitCheck returns
    // early if anything else still shows.
    if (!m_engine.popoverShown()) {
        if (m_popover)
            m_popover->hide();
        scheduleExitCheck();
        return;
    }
    m_exitCheck.cancel();
    // Before each show, the engine's WorkdayEndHour is copied into the menu bar preferences under
    // DailyCommitment's lock key.
    m_menuBarPreferences.setInt(DailyCommitment::kLockUntilHourKey,
                                m_engine.value(QStringLiteral("WorkdayEndHour")).toInt());
    if (!m_popover) {
        m_popover = makeWindow(SmallWindow::Kind::popover, QStringLiteral("Popover.qml"), QStringLiteral("popover"));
        // On a load failure the engine is told to close the popover, so its state does not say
        // shown while nothing is on screen.
        if (!m_popover) {
            m_engine.closePopover();
            return;
        }
        // Each page the popover turns to is captured too (demos, tests).
        if (!m_options.captureDirectory.isEmpty())
            connect(&m_popoverVM, &MenuBarContentVM::changed, this, [this] {
                // A capture is made only when the page differs from the last one captured, so
                // repeated changed signals on one page produce one file.
                if (m_popover && m_popover->isShown() && m_popoverVM.page() != m_capturedPage) {
                    m_capturedPage = m_popoverVM.page();
                    captureSmallWindow(m_popover.get(), QStringLiteral("popover-") + m_capturedPage);
                }
            });
        // Escape, a click elsewhere: the engine is told, and its answer
        // hides the window.
        connect(m_popover.get(), &SmallWindow::closedByUser, this, [this] {
            // Hiding first gives an immediate response. When the engine's answer then calls
            // followPopover, hide returns early because the window is no longer visible.
            if (m_popover)
                m_popover->hide();
            m_engine.closePopover();
        });
    }
    m_popover->show(m_engine.popoverAnchor());
}

void UiApp::followEyeBreakPanel()
{
    if (!m_engine.eyeBreakPanelShown()) {
        if (m_eyeBreakPanel)
            m_eyeBreakPanel->hide();
        scheduleExitCheck();
        return;
    }
    m_exitCheck.cancel();
    if (!m_eyeBreakPanel) {
        m_eyeBreakPanel = makeWindow(SmallWindow::Kind::floatingReminder, QStringLiteral("EyeBreakPanel.qml"),
                                     QStringLiteral("eye-break reminder"));
        if (!m_eyeBreakPanel)
            return;
    }
    m_popoverVM.tick();
    m_eyeBreakPanel->show();
}

QString UiApp::capturePath(int number, const QString &name) const
{
    // mkpath does nothing when the directory exists. For number 3 and name "popover", the path
    // ends in "03-popover.png".
    QDir().mkpath(m_options.captureDirectory);
    return QDir(m_options.captureDirectory)
        .filePath(QStringLiteral("%1-%2.png").arg(number, 2, 10, QLatin1Char('0')).arg(name));
}

void UiApp::captureSmallWindow(SmallWindow *window, const QString &name)
{
    QQuickWindow *quick = window->window();
    if (!quick)
        return;
    // Spaces become dashes: "eye-break reminder" is saved as "NN-eye-break-reminder.png".
    const QString path = capturePath(++m_captureCount, QString(name).replace(QLatin1Char(' '), QLatin1Char('-')));
    // After a few frames: the page has its texts and the fade is done.
    m_smallWindowCapture = m_runtime.after(0.5 * m_engine.timeScale(), [this, window, path] {
        // The pointer is only compared with the live members, and dereferenced only while it still
        // matches one of them.
        if (window != m_popover.get() && window != m_eyeBreakPanel.get())
            return;
        if (!window->isShown())
            return;
        saveScreenshot(window->capture(), path);
    });
}

void UiApp::bringForward()
{
    m_breakScreens->bringForward();
    if (m_onboarding) {
        m_onboarding->raise();
        m_onboarding->activateWindow();
    }
}

void UiApp::engineVanished()
{
    // Never leave anyone behind a break screen with no engine to end it.
    m_breakScreens->hide(true);
    delete m_onboarding.data();
    // The event loop returns with code 0, even while the onboarding window was open.
    QCoreApplication::exit(0);
}

bool UiApp::showsAnything() const
{
    // Windows still on screen count as well as the engine's wishes, so panels fading out keep the
    // process alive until allClosed.
    return m_breakScreens->hasWindows() || m_breakScreens->isShown() || m_onboarding
        || m_engine.breakScreensShown() || m_engine.onboardingNeeded() || m_engine.popoverShown()
        || m_engine.eyeBreakPanelShown() || (m_popover && m_popover->isShown())
        || (m_eyeBreakPanel && m_eyeBreakPanel->isShown());
}

bool UiApp::screenIsImminent() const
{
    const BreakState state = m_engine.state();
    if (state == BreakState::due)
        return true;
    // Dividing by the time scale gives real seconds. With 150 s remaining at scale 2, that is 75,
    // which counts as imminent.
    return state == BreakState::counting && m_engine.timeRemaining() / m_engine.timeScale() <= kImminentSeconds;
}

void UiApp::scheduleExitCheck()
{
    if (showsAnything())
        return;
    // 10 real seconds; at time scale 2 the runtime is asked for 20.
    m_exitCheck = m_runtime.after(kLingerSeconds * m_engine.timeScale(), [this] { exitCheck(); });
}

void UiApp::exitCheck()
{
    if (showsAnything())
        return;
    // While a break screen is near, the process stays, checking again after each linger period.
    if (screenIsImminent()) {
        scheduleExitCheck();
        return;
    }
    QCoreApplication::exit(0);
}

void UiApp::captureBreakScreens()
{
    if (m_options.captureDirectory.isEmpty() || !m_breakScreens->isShown())
        return;
    const BreakState state = m_engine.state();
    if (!isOverlayVisible(state))
        return;
    const QList<OverlayPanel *> panels = m_breakScreens->panels();
    ++m_captureCount;
    for (int i = 0; i < panels.size(); ++i) {
        // All panels of one state share one capture number; the second screen's file is named
        // "<state>-screen2".
        const QString path = capturePath(m_captureCount, QStringLiteral("%1-screen%2").arg(rawValue(state)).arg(i + 1));
        OverlayPanel *panel = panels[i];
        // The save may run after a queued frame, by which time the panel may have faded out and
        // been deleted, so it is looked up again first.
        auto save = [this, panel, path] {
            if (!m_breakScreens->panels().contains(panel))
                return; // gone meanwhile
            saveScreenshot(panel->capture(), path);
        };
        QQuickWindow *window = panel->window();
        // A window just shown has not been laid out yet: capture after its
        // first frame.
        if (window && !window->isExposed())
            connect(window, &QQuickWindow::frameSwapped, this, save,
                    static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        else
            save();
    }
}

bool UiApp::eventFilter(QObject *watched, QEvent *event)
{
    // Events other than key presses go to the base class unchanged.
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // Every key event reaches the filter once per object on its way; act on
    // the one addressed to a window.
    if (!watched->isWindowType())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Auto-repeat is ignored, so holding the keys acts only once.
    if (key->key() != Qt::Key_Q || key->isAutoRepeat())
        return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    if (!(modifiers & Qt::ControlModifier))
        return false;
    // Only Control and Alt are tested, so Ctrl+Shift+Q also quits. Either way the event is
    // consumed and the window never sees it.
    if (modifiers & Qt::AltModifier) {
        // The screens go at once; the engine records the bypass.
        m_engine.emergencyBypass();
        m_breakScreens->hide();
    } else {
        m_engine.quit();
    }
    return true;
}

} // namespace stirwell
