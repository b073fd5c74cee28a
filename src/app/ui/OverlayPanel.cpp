#include "app/ui/OverlayPanel.h"

#include "app/core/MomentLog.h"
#include "platform/linux/x11/X11Compositing.h"
#include "features/overlay/OverlayEngine.h"
#include "services/habits/ExerciseProvider.h"
#include "services/habits/RandomSource.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <cmath>

namespace stirwell {

namespace {

// Whether the window system draws this window as translucent as its
// opacity says: on X11, only while a compositing manager runs for its
// screen (creates the native window to find that screen).
bool windowOpacityIsDrawn(QWindow &window)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        return false;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    return X11Compositing::isComposited(x11->connection(), static_cast<xcb_window_t>(window.winId()));
}

} // namespace

OverlayPanel::OverlayPanel(QQmlComponent &component, QScreen *screen, const OverlayPanelContext &context,
                           QObject *parent)
    : QObject(parent)
    , m_engine(context.engine)
    , m_facts(systemRandomSource())
    , m_healthFact(m_facts.randomDisplay())
    , m_vm(context.runtime, ExerciseProvider(context.exercises, systemRandomSource()), systemRandomSource(),
           context.animationDirectory)
    , m_skip(m_vm, context.engine)
    , m_moments(context.moments)
{
    // The session is prepared before the window exists, so the first frame
    // already shows it.
    m_vm.prepareSession(static_cast<int>(std::trunc(m_engine.breakDurationSeconds())), m_engine);
    if (m_engine.state() == BreakState::breakActive)
        m_vm.beginBreakSession();

    // A Wayland compositor blends a window drawn with alpha over what lies
    // beneath it (where it draws that: sway draws black beneath a
    // full-screen window): the window is drawn transparent under its
    // content, and fading the content fades the window. An X server draws
    // translucency only with a compositing manager, which is asked below,
    // once the window exists.
    const bool translucent = !context.instant && QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
    if (translucent)
        QQuickWindow::setDefaultAlphaBuffer(true);
    QObject *created = component.createWithInitialProperties({
        {QStringLiteral("vm"), QVariant::fromValue(static_cast<QObject *>(&m_vm))},
        {QStringLiteral("skip"), QVariant::fromValue(static_cast<QObject *>(&m_skip))},
        {QStringLiteral("engine"), QVariant::fromValue(static_cast<QObject *>(&m_engine))},
        {QStringLiteral("panel"), QVariant::fromValue(static_cast<QObject *>(this))},
        {QStringLiteral("instant"), context.instant},
        {QStringLiteral("translucent"), translucent},
    });
    m_window = qobject_cast<QQuickWindow *>(created);
    if (!m_window) {
        delete created;
        return;
    }
    m_window->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_window->setScreen(screen);
    m_window->setGeometry(screen->geometry());
    if (!context.instant && windowOpacityIsDrawn(*m_window)) {
        // The window itself fades (_NET_WM_WINDOW_OPACITY), from invisible.
        m_window->setProperty("windowFades", true);
        m_window->setOpacity(0);
    }
    connect(m_window, SIGNAL(fadedOut()), this, SLOT(deleteLater()));
}

OverlayPanel::~OverlayPanel()
{
    m_vm.cleanup();
    delete m_window.data();
}

void OverlayPanel::showAndFadeIn()
{
    if (!m_window)
        return;
    if (m_moments && m_moments->isEnabled()) {
        // The first frame handed to the window system after showing; may
        // come from the render thread, so only copies are used there.
        const MomentLog *moments = m_moments;
        const QScreen *screen = m_window->screen();
        const QString where = screen ? QStringLiteral("screen %1 of %2 \"%3\" %4x%5+%6+%7")
                                           .arg(QGuiApplication::screens().indexOf(screen) + 1)
                                           .arg(QGuiApplication::screens().size())
                                           .arg(screen->name())
                                           .arg(screen->geometry().width())
                                           .arg(screen->geometry().height())
                                           .arg(screen->geometry().x())
                                           .arg(screen->geometry().y())
                                     : QStringLiteral("?");
        connect(m_window, &QQuickWindow::frameSwapped, this,
                [moments, where] { moments->print(QStringLiteral("overlay first frame on %1").arg(where)); },
                static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    }
    m_window->showFullScreen();
    bringForward();
    QMetaObject::invokeMethod(m_window, "fadeIn");
}

void OverlayPanel::fadeOut()
{
    m_vm.cleanup();
    if (!m_window) {
        deleteLater();
        return;
    }
    if (m_fadingOut)
        return;
    m_fadingOut = true;
    QMetaObject::invokeMethod(m_window, "fadeOut");
}

void OverlayPanel::bringForward()
{
    if (!m_window)
        return;
    m_window->raise();
    m_window->requestActivate();
}

QImage OverlayPanel::capture() { return m_window ? m_window->grabWindow() : QImage(); }

void OverlayPanel::startBreak() { m_engine.startBreak(); }

void OverlayPanel::snooze() { m_engine.snooze(); }

QString OverlayPanel::nextHealthFact()
{
    m_healthFact = m_facts.randomDisplay();
    return m_healthFact;
}

} // namespace stirwell
