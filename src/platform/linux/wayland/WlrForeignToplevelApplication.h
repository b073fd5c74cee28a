#pragma once

#include "services/meetings/FrontmostApplication.h"

#include <QString>

#include <map>
#include <memory>

struct wl_display;
struct wl_registry;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace stirwell {

// The frontmost application of a Wayland session whose compositor offers
// wlroots' foreign-toplevel protocol (sway, Hyprland, labwc, river, Wayfire,
// niri, COSMIC): the app id of the toplevel in the "activated" state.
//
// Uses a Wayland connection of its own. The compositor announces every
// toplevel and each change; they wait in the socket and are read at the next
// question, so nothing runs in between and no event loop is needed (the
// answer is right from construction on, for a one-shot report too).
// Unknown without a compositor or without the protocol (GNOME, KDE).
class WlrForeignToplevelApplication final : public FrontmostApplication {
public:
    WlrForeignToplevelApplication();
    ~WlrForeignToplevelApplication() override;
    WlrForeignToplevelApplication(const WlrForeignToplevelApplication &) = delete;
    WlrForeignToplevelApplication &operator=(const WlrForeignToplevelApplication &) = delete;

    std::optional<QString> frontmostApplicationId() override;
    QString backendName() const override;

    // One toplevel as last completed by a "done" event.
    struct Toplevel {
        WlrForeignToplevelApplication *owner = nullptr;
        QString appId;
        bool activated = false;
        // What arrives before "done".
        QString pendingAppId;
        bool pendingActivated = false;
    };

private:
    static void onGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    static void onGlobalRemove(void *data, wl_registry *registry, uint32_t name);
    static void onToplevel(void *data, zwlr_foreign_toplevel_manager_v1 *manager,
                           zwlr_foreign_toplevel_handle_v1 *handle);
    static void onFinished(void *data, zwlr_foreign_toplevel_manager_v1 *manager);
    // Reads what the compositor sent since the last question, without
    // waiting. False once the connection is broken.
    [[nodiscard]] bool readPendingEvents();
    void disconnect();

    wl_display *m_display = nullptr;
    wl_registry *m_registry = nullptr;
    zwlr_foreign_toplevel_manager_v1 *m_manager = nullptr;
    std::map<zwlr_foreign_toplevel_handle_v1 *, std::unique_ptr<Toplevel>> m_toplevels;
};

} // namespace stirwell
