#include "app/ui/SmallWindow.h"

#include "app/core/MomentLog.h"
#include "app/ui/PopoverPlacement.h"

#include <QCursor>

#include <cstdlib>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QScreen>
#include <QTextStream>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace stirwell {

namespace {

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Asks an X11 window manager to show the window on every workspace: the
// desktop 0xFFFFFFFF, read when the window is mapped.
void showOnEveryDesktop(QWindow &window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const char name[] = "_NET_WM_DESKTOP";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return;
    const std::uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), atom->atom,
                        XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    std::free(atom);
}

QScreen *screenAt(const QPoint &point)
{
    if (QScreen *screen = QGuiApplication::screenAt(point))
        return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

SmallWindow::SmallWindow(Kind kind, QQmlComponent &component, QObject *vm, const MomentLog *moments,
                         const QString &name, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_moments(moments)
    , m_name(name)
{
    QObject *created = component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(vm)}});
    auto *window = qobject_cast<QQuickWindow *>(created);
    m_window = window;
    if (!window) {
        QTextStream(stderr) << "stirwell-ui: the " << name << " did not load: " << component.errorString() << '\n';
        delete created;
        return;
    }
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    if (kind == Kind::popover) {
        // An X11 popup is placed where asked and stays above everything; it
        // takes the keyboard and pointer once shown (see eventFilter).
        flags |= onX11() ? Qt::Popup : Qt::Tool;
    } else {
        flags |= Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    }
    window->setFlags(flags);
    // A fixed size (compositors that tile float such a window): the
    // reminder's own; the popover keeps its limits to its content itself.
    if (kind == Kind::floatingReminder) {
        window->setMinimumSize(window->size());
        window->setMaximumSize(window->size());
    }
    if (m_window->metaObject()->indexOfSignal("closeRequested()") >= 0)
        connect(m_window, SIGNAL(closeRequested()), this, SIGNAL(closedByUser()));
    connect(m_window, &QWindow::visibleChanged, this, &SmallWindow::visibilityChanged);
    if (kind == Kind::popover && onX11())
        m_window->installEventFilter(this);
    connect(m_window, &QWindow::activeChanged, this, [this] {
        if (!m_window || m_kind != Kind::popover || onX11())
            return;
        // Without a popup, losing the keyboard is the click elsewhere.
        if (m_window->isActive())
            m_wasActive = true;
        else if (m_wasActive && m_window->isVisible() && !m_hiding)
            emit closedByUser();
    });
}

SmallWindow::~SmallWindow() { delete m_window.data(); }

void SmallWindow::place(std::optional<QPoint> anchor)
{
    QQuickWindow *window = m_window.data();
    if (!window)
        return;
    const QSize size = window->size();
    if (m_kind == Kind::floatingReminder) {
        QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        window->setScreen(screen);
        window->setPosition(floatingPanelPosition(screen->availableGeometry(), size));
        return;
    }
    QScreen *screen = screenAt(anchor ? *anchor : QCursor::pos());
    if (!screen)
        return;
    window->setScreen(screen);
    const QPoint position = popoverPosition(screen->availableGeometry(), size, anchor ? &*anchor : nullptr);
    window->setPosition(position);
}

void SmallWindow::show(std::optional<QPoint> anchor)
{
    if (!m_window)
        return;
    m_hiding = false;
    m_wasActive = false;
    if (m_moments && m_moments->isEnabled() && !isShown()) {
        // May come from the render thread: only copies are used there.
        const MomentLog *moments = m_moments;
        const QString name = m_name;
        connect(m_window, &QQuickWindow::frameSwapped, this,
                [moments, name] { moments->print(QStringLiteral("%1 shown").arg(name)); },
                static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    }
    place(anchor);
    if (m_kind == Kind::floatingReminder) {
        if (onX11())
            showOnEveryDesktop(*m_window);
        m_window->setVisible(true);
        QMetaObject::invokeMethod(m_window, "fadeIn");
        return;
    }
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void SmallWindow::hide()
{
    QQuickWindow *window = m_window.data();
    if (!window || !window->isVisible())
        return;
    m_hiding = true;
    // The reminder fades out and hides itself.
    if (m_kind == Kind::floatingReminder && QMetaObject::invokeMethod(window, "fadeOut"))
        return;
    window->hide();
}

bool SmallWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    QQuickWindow *window = m_window.data();
    switch (event->type()) {
    case QEvent::Expose:
        // A grab succeeds only once the window is viewable. Qt Quick windows
        // are not grabbed for as popups are in widgets: it is done here.
        if (window->isExposed() && window->isVisible() && !m_grabbed) {
            m_grabbed = true;
            (void)window->setKeyboardGrabEnabled(true);
            (void)window->setMouseGrabEnabled(true);
        }
        break;
    case QEvent::MouseButtonPress: {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (!QRectF(QPointF(0, 0), QSizeF(window->size())).contains(press->position())) {
            emit closedByUser();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void SmallWindow::visibilityChanged(bool visible)
{
    if (!visible && m_grabbed && m_window) {
        m_grabbed = false;
        (void)m_window->setKeyboardGrabEnabled(false);
        (void)m_window->setMouseGrabEnabled(false);
    }
    // Qt hides an X11 popup itself when a click lands outside it.
    if (!visible && !m_hiding && m_kind == Kind::popover)
        emit closedByUser();
    if (!visible)
        m_hiding = false;
}

QImage SmallWindow::capture() { return m_window ? m_window->grabWindow() : QImage(); }

} // namespace stirwell
