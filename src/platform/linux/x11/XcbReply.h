#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace stirwell {

struct XcbFree {
    void operator()(void *reply) const { std::free(reply); }
};

// An xcb reply, freed as xcb wants it.
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// The atom for `name` (one round trip); XCB_ATOM_NONE when the server does
// not answer.
[[nodiscard]] inline xcb_atom_t internXcbAtom(xcb_connection_t *connection, const char *name)
{
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The screen numbered `screenNumber` (as xcb_connect reports it), or null
// when the server has no such screen.
[[nodiscard]] inline xcb_screen_t *xcbScreen(xcb_connection_t *connection, int screenNumber)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    return it.rem ? it.data : nullptr;
}

} // namespace stirwell
