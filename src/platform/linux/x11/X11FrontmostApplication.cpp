/*
 * Answers the frontmost application on X11 through its own xcb connection. The constructor
 * connects, finds the root window and interns the atoms it needs. m_connection is set only when
 * _NET_ACTIVE_WINDOW exists, so a null m_connection means unknown. Each question reads the active
 * window from the root, then that window's GTK application id, and falls back to the WM_CLASS
 * class or instance.
 */
#include "platform/linux/x11/X11FrontmostApplication.h"

#include "platform/linux/x11/XcbReply.h"

#include <QByteArray>
#include <QList>

#include <xcb/xcb.h>

namespace stirwell {

struct X11FrontmostApplication::Connection {
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t gtkApplicationId = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;

    ~Connection()
    {
        if (connection)
            xcb_disconnect(connection);
    }

    [[nodiscard]] bool usable() const { return connection && !xcb_connection_has_error(connection); }

    // The property's bytes; null when the server does not answer, empty when
    // the window has no such property.
    [[nodiscard]] QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        // Reads from offset 0 at most 256 32-bit units, which is 1024 bytes; longer values are cut
        // off.
        const XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 256), nullptr));
        if (!reply)
            return {};
        const int length = xcb_get_property_value_length(reply.get());
        // QByteArray("", 0) is empty but not null, which keeps "no such property" apart from "no
        // answer".
        if (reply->type == XCB_ATOM_NONE || length <= 0)
            return QByteArray("", 0);
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())), length);
    }
};

// Every early return drops the local Connection, whose destructor disconnects, and leaves
// m_connection null.
X11FrontmostApplication::X11FrontmostApplication(const QString &display)
{
    auto connection = std::make_unique<Connection>();
    int screenNumber = 0;
    const QByteArray name = display.toLocal8Bit();
    connection->connection = xcb_connect(display.isEmpty() ? nullptr : name.constData(), &screenNumber);
    if (!connection->usable())
        return;
    const xcb_screen_t *screen = xcbScreen(connection->connection, screenNumber);
    if (!screen)
        return;
    connection->root = screen->root;
    connection->activeWindow = internXcbAtom(connection->connection, "_NET_ACTIVE_WINDOW");
    connection->gtkApplicationId = internXcbAtom(connection->connection, "_GTK_APPLICATION_ID");
    connection->utf8String = internXcbAtom(connection->connection, "UTF8_STRING");
    // Only _NET_ACTIVE_WINDOW is required. Without the other two atoms, the GTK id step is
    // skipped.
    if (connection->activeWindow == XCB_ATOM_NONE)
        return;
    m_connection = std::move(connection);
}

X11FrontmostApplication::~X11FrontmostApplication() = default;

QString X11FrontmostApplication::backendName() const
{
    return m_connection ? QStringLiteral("x11-ewmh") : QStringLiteral("none");
}

std::optional<QString> X11FrontmostApplication::frontmostApplicationId()
{
    if (!m_connection || !m_connection->usable())
        return std::nullopt;
    const Connection &c = *m_connection;
    const QByteArray active = c.property(c.root, c.activeWindow, XCB_ATOM_WINDOW);
    // Null: no answer. Empty: no EWMH window manager keeps the property.
    if (active.size() < int(sizeof(xcb_window_t)))
        return std::nullopt;
    xcb_window_t window = XCB_WINDOW_NONE;
    // memcpy copies the bytes, so the QByteArray buffer need not be aligned for xcb_window_t.
    std::memcpy(&window, active.constData(), sizeof window);
    if (window == XCB_WINDOW_NONE)
        return QString();
    if (c.gtkApplicationId != XCB_ATOM_NONE && c.utf8String != XCB_ATOM_NONE) {
        const QByteArray id = c.property(window, c.gtkApplicationId, c.utf8String);
        // An empty or absent GTK id falls through to WM_CLASS.
        if (!id.isEmpty())
            return QString::fromUtf8(id).trimmed();
    }
    // WM_CLASS is "instance\0class\0"; the class names the application.
    const QByteArray wmClass = c.property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    // For example, "navigator\0Firefox\0" splits into "navigator", "Firefox" and "", and the
    // answer is "Firefox".
    const QList<QByteArray> parts = wmClass.split('\0');
    if (parts.size() >= 2 && !parts.at(1).isEmpty())
        return QString::fromLatin1(parts.at(1));
    // When the class is empty the instance is used. When both are empty, the answer is an empty
    // string.
    if (!parts.isEmpty() && !parts.at(0).isEmpty())
        return QString::fromLatin1(parts.at(0));
    return QString();
}

} // namespace stirwell
