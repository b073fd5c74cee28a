#pragma once

#include "services/meetings/FrontmostApplication.h"
#include "services/meetings/MeetingDetector.h"

#include <memory>

namespace stirwell {

class BrowserMeetingTabMonitor;
class BrowserTabSource;
class CalendarService;
class DeviceUsageSensor;
class FullscreenProbe;
class PreferencesStore;
class ScreenCastProbe;
class Runtime;

// The meeting detector's signal sources on this Linux desktop: camera nodes
// held open (/proc), the default microphone (PulseAudio), meeting and
// screen-sharing processes (/proc), the frontmost full-screen window (X11),
// browser meeting tabs (session files) of the frontmost browser (X11 EWMH,
// wlroots foreign toplevels) or, where the session hides it, of every running
// browser, and calendars (EDS and iCalendar files). Owns them all; the sources it hands out live as long as it does.
class LinuxMeetingSignals {
public:
    LinuxMeetingSignals(Runtime &runtime, PreferencesStore &preferences);
    ~LinuxMeetingSignals();
    LinuxMeetingSignals(const LinuxMeetingSignals &) = delete;
    LinuxMeetingSignals &operator=(const LinuxMeetingSignals &) = delete;

    [[nodiscard]] MeetingSignalSources sources();

    // The frontmost-application source for this session: wlroots' foreign
    // toplevels in a Wayland session, EWMH on X11 (unknown where neither
    // answers).
    [[nodiscard]] static std::unique_ptr<FrontmostApplication> frontmostApplicationForSession();

    // The parts themselves, for a report of what each sees (`stirwell doctor`).
    [[nodiscard]] DeviceUsageSensor &cameraSensor();
    [[nodiscard]] DeviceUsageSensor &microphoneSensor();
    [[nodiscard]] FullscreenProbe &fullscreenProbe();
    [[nodiscard]] ScreenCastProbe &screenCastProbe();
    [[nodiscard]] FrontmostApplication &frontmostApplication();
    [[nodiscard]] BrowserTabSource &browserTabSource();
    [[nodiscard]] BrowserMeetingTabMonitor &browserTabMonitor();
    [[nodiscard]] CalendarService &calendarService();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace stirwell
