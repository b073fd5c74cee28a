#pragma once

#include <QString>

#include <optional>

namespace stirwell {

// Which application owns the window the user works in. Implemented by the
// platform where the window system tells (EWMH on X11, the wlroots
// foreign-toplevel protocol).
class FrontmostApplication {
public:
    virtual ~FrontmostApplication() = default;

    // The application id of the active window as the window system names it
    // (X11: the GTK application id, else the WM_CLASS class; Wayland: the app
    // id); an empty string when no window is active; nothing when the
    // session cannot tell.
    [[nodiscard]] virtual std::optional<QString> frontmostApplicationId() = 0;
    // The technology answering, for diagnostics ("x11-ewmh").
    [[nodiscard]] virtual QString backendName() const = 0;
};

} // namespace stirwell
