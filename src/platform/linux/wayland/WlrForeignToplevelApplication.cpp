/*
 * Answers which application is frontmost by following the compositor's toplevels over a Wayland
 * connection of its own, through the wlr foreign-toplevel protocol. The constructor binds the
 * manager from the registry, and three round trips let the toplevels and their details arrive
 * before the first question. Each announced handle gets a Toplevel, kept in m_toplevels under that
 * handle. Its app id and state first land in pending fields and become visible only on "done".
 * frontmostApplicationId drains the socket without waiting and then looks for the activated
 * toplevel. A broken read or a lost manager calls disconnect, after which every question returns
 * nullopt.
 */
#include "platform/linux/wayland/WlrForeignToplevelApplication.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>

#include <algorithm>
#include <cstring>

namespace stirwell {

namespace {

using Toplevel = WlrForeignToplevelApplication::Toplevel;

void onTitle(void *, zwlr_foreign_toplevel_handle_v1 *, const char *)
{
    // Titles name documents and meetings; they are never looked at.
}

// A null app id is stored as an empty string. It stays pending until the next "done".
void onAppId(void *data, zwlr_foreign_toplevel_handle_v1 *, const char *appId)
{
    static_cast<Toplevel *>(data)->pendingAppId = QString::fromUtf8(appId ? appId : "");
}

void onOutputEnter(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}
void onOutputLeave(void *, zwlr_foreign_toplevel_handle_v1 *, wl_output *) {}

// The array holds uint32 state values, and its size is in bytes, so 8 bytes means two states. The
// toplevel counts as activated when any entry equals ACTIVATED.
void onState(void *data, zwlr_foreign_toplevel_handle_v1 *, wl_array *states)
{
    auto *toplevel = static_cast<Toplevel *>(data);
    toplevel->pendingActivated = false;
    const auto *begin = static_cast<const uint32_t *>(states->data);
    const auto *end = begin + states->size / sizeof(uint32_t);
    toplevel->pendingActivated =
        std::find(begin, end, uint32_t(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)) != end;
}

// Both values are committed together, so a question only sees states the compositor closed with
// "done".
void onDone(void *data, zwlr_foreign_toplevel_handle_v1 *)
{
    auto *toplevel = static_cast<Toplevel *>(data);
    toplevel->appId = toplevel->pendingAppId;
    toplevel->activated = toplevel->pendingActivated;
}

} // namespace

// Without WAYLAND_DISPLAY or WAYLAND_SOCKET, m_display stays null. backendName then says "none"
// and every question is nullopt.
WlrForeignToplevelApplication::WlrForeignToplevelApplication()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return;
    m_display = wl_display_connect(nullptr);
    if (!m_display)
        return;
    // libwayland keeps this pointer instead of copying the struct, so the listener must outlive
    // the registry; being static gives it that lifetime.
    static const wl_registry_listener listener = {&WlrForeignToplevelApplication::onGlobal,
                                                  &WlrForeignToplevelApplication::onGlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &listener, this);
    // The globals, then the toplevels announced on binding, then their
    // details.
    for (int i = 0; i < 3; ++i) {
        // A failed round trip means the connection broke, so everything is torn down and the
        // object stays unknown.
        if (wl_display_roundtrip(m_display) < 0) {
            disconnect();
            return;
        }
    }
    // The compositor has no such global, as under GNOME or KDE. Disconnecting makes backendName
    // report "none".
    if (!m_manager)
        disconnect();
}

WlrForeignToplevelApplication::~WlrForeignToplevelApplication()
{
    disconnect();
}

// Handles and the manager are released before the registry, and the display goes last because all
// of these proxies belong to it. Every pointer is nulled, so a second call, for example from the
// destructor, does nothing.
void WlrForeignToplevelApplication::disconnect()
{
    for (auto &[handle, toplevel] : m_toplevels)
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    m_toplevels.clear();
    if (m_manager) {
        zwlr_foreign_toplevel_manager_v1_stop(m_manager);
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
        m_manager = nullptr;
    }
    if (m_registry) {
        wl_registry_destroy(m_registry);
        m_registry = nullptr;
    }
    if (m_display) {
        wl_display_disconnect(m_display);
        m_display = nullptr;
    }
}

QString WlrForeignToplevelApplication::backendName() const
{
    return m_manager ? QStringLiteral("wayland-wlr-foreign-toplevel") : QStringLiteral("none");
}

void WlrForeignToplevelApplication::onGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface,
                                             uint32_t version)
{
    auto *self = static_cast<WlrForeignToplevelApplication *>(data);
    // Only the first matching global is bound; later ones are ignored.
    if (self->m_manager || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
        return;
    self->m_manager = static_cast<zwlr_foreign_toplevel_manager_v1 *>(
        wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, 2u)));
    static const zwlr_foreign_toplevel_manager_v1_listener listener = {&WlrForeignToplevelApplication::onToplevel,
                                                                       &WlrForeignToplevelApplication::onFinished};
    zwlr_foreign_toplevel_manager_v1_add_listener(self->m_manager, &listener, self);
}

void WlrForeignToplevelApplication::onGlobalRemove(void *, wl_registry *, uint32_t) {}

void WlrForeignToplevelApplication::onToplevel(void *data, zwlr_foreign_toplevel_manager_v1 *,
                                               zwlr_foreign_toplevel_handle_v1 *handle)
{
    auto *self = static_cast<WlrForeignToplevelApplication *>(data);
    // The map owns the Toplevel through a unique_ptr, so its address stays fixed. That matters
    // because the handle's listener gets this address as its data.
    auto toplevel = std::make_unique<Toplevel>();
    toplevel->owner = self;
    static const zwlr_foreign_toplevel_handle_v1_listener listener = {
        &onTitle,
        &onAppId,
        &onOutputEnter,
        &onOutputLeave,
        &onState,
        &onDone,
        [](void *toplevelData, zwlr_foreign_toplevel_handle_v1 *closed) {
            // The owner is read before erase, because erase frees the Toplevel that holds it.
            auto *owner = static_cast<Toplevel *>(toplevelData)->owner;
            zwlr_foreign_toplevel_handle_v1_destroy(closed);
            owner->m_toplevels.erase(closed);
        },
    };
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &listener, toplevel.get());
    self->m_toplevels[handle] = std::move(toplevel);
}

void WlrForeignToplevelApplication::onFinished(void *data, zwlr_foreign_toplevel_manager_v1 *manager)
{
    auto *self = static_cast<WlrForeignToplevelApplication *>(data);
    // The manager is gone for good. The next frontmostApplicationId sees m_manager null and
    // disconnects.
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    self->m_manager = nullptr;
}

bool WlrForeignToplevelApplication::readPendingEvents()
{
    // prepare_read fails while events are still queued, so those are dispatched first until the
    // queue is empty.
    while (wl_display_prepare_read(m_display) != 0) {
        if (wl_display_dispatch_pending(m_display) < 0)
            return false;
    }
    wl_display_flush(m_display);
    pollfd fd{wl_display_get_fd(m_display), POLLIN, 0};
    // The zero timeout makes poll return at once. Without data the read intent must be cancelled,
    // or later reads on this display would stall.
    if (::poll(&fd, 1, 0) > 0) {
        if (wl_display_read_events(m_display) < 0)
            return false;
    } else {
        wl_display_cancel_read(m_display);
    }
    return wl_display_dispatch_pending(m_display) >= 0;
}

// Returns nullopt when unknown and an empty string when no toplevel is activated. If several are
// activated, the first in handle-pointer order wins.
std::optional<QString> WlrForeignToplevelApplication::frontmostApplicationId()
{
    if (!m_display)
        return std::nullopt;
    if (!readPendingEvents() || !m_manager) {
        disconnect();
        return std::nullopt;
    }
    for (const auto &[handle, toplevel] : m_toplevels) {
        if (toplevel->activated)
            return toplevel->appId;
    }
    return QString();
}

} // namespace stirwell
