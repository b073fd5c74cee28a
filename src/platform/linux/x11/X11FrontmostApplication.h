#pragma once

#include "services/meetings/FrontmostApplication.h"

#include <memory>

namespace stirwell {

// The frontmost application of an X11 session, through EWMH: the window
// manager's _NET_ACTIVE_WINDOW, then that window's _GTK_APPLICATION_ID
// (GTK applications with an application id) or else the class part of its
// WM_CLASS ("firefox-esr", "Chromium").
//
// Unknown without a display, and without an EWMH window manager (nothing
// keeps _NET_ACTIVE_WINDOW then). Meant for X11 sessions only: in a Wayland
// session XWayland knows only its own windows. Uses its own connection, so
// it needs no GUI library; each question costs three round trips.
class X11FrontmostApplication final : public FrontmostApplication {
public:
    // `display` as in DISPLAY; empty for the environment's.
    explicit X11FrontmostApplication(const QString &display);
    ~X11FrontmostApplication() override;
    X11FrontmostApplication(const X11FrontmostApplication &) = delete;
    X11FrontmostApplication &operator=(const X11FrontmostApplication &) = delete;

    std::optional<QString> frontmostApplicationId() override;
    QString backendName() const override;

    struct Connection;

private:
    std::unique_ptr<Connection> m_connection;
};

} // namespace stirwell
