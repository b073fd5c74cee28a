/*
 * Builds and owns every Linux meeting-signal source in one heap-allocated Parts object and hands
 * out references into it. Raw sensors and probes (/proc, PulseAudio, PipeWire, X11 or wlroots,
 * browser session files, calendar stores) are built first, then the monitors that wrap them.
 * sources() bundles six monitors for the meeting detector, and the accessors expose single parts
 * for diagnostics. Every returned reference stays valid only while this object lives.
 */
#include "platform/linux/LinuxMeetingSignals.h"

#include "platform/linux/browsers/SessionFileBrowserTabSource.h"
#include "platform/linux/calendar/LinuxCalendarStoreFactory.h"
#include "platform/linux/pipewire/PipeWireCameraSensor.h"
#include "platform/linux/pipewire/PipeWireScreenCastProbe.h"
#include "platform/linux/proc/ProcCameraSensor.h"
#include "platform/linux/proc/ProcProcessTable.h"
#include "platform/linux/pulse/PulseMicSensor.h"
#include "platform/linux/wayland/WlrForeignToplevelApplication.h"
#include "platform/linux/x11/X11FrontmostApplication.h"
#include "platform/linux/x11/X11FullscreenProbe.h"
#include "services/meetings/CombinedDeviceUsageSensor.h"
#include "services/meetings/DeviceMonitor.h"
#include "services/meetings/ProcessMonitor.h"
#include "services/meetings/ScreenShareMonitor.h"
#include "services/meetings/browser/BrowserMeetingTabMonitor.h"
#include "services/meetings/browser/BrowserTabMonitorProbe.h"
#include "services/meetings/calendar/CalendarService.h"
#include "services/meetings/calendar/CalendarServiceSource.h"

namespace stirwell {

// Decides from the session type at the moment of the call; the returned object does not switch
// kinds later.
std::unique_ptr<FrontmostApplication> LinuxMeetingSignals::frontmostApplicationForSession()
{
    // In a Wayland session XWayland sees only its own windows: its active
    // window says nothing about the native ones.
    if (X11FullscreenProbe::environmentIsWayland())
        return std::make_unique<WlrForeignToplevelApplication>();
    return std::make_unique<X11FrontmostApplication>(QString());
}

struct LinuxMeetingSignals::Parts {
    // Parts is created only through make_unique in LinuxMeetingSignals, so its address never
    // changes and the this pointer captured by both lambdas stays valid for its whole life.
    Parts(Runtime &runtime, PreferencesStore &preferences)
        : cameraSensor(runtime)
        , micSensor(runtime)
        , processTable(runtime)
        , fullscreen(QString(), X11FullscreenProbe::environmentIsWayland())
        , screenCasts(runtime)
        , tabSource(SessionFileBrowserTabSource::forCurrentUser())
        , frontmost(frontmostApplicationForSession())
        , pipeWireCameras(screenCasts)
        , anyCamera({&cameraSensor, &pipeWireCameras})
        , camera(runtime, anyCamera)
        , microphone(runtime, micSensor)
        , processes(processTable, fullscreen)
        , screenShare(processTable, &screenCasts)
        , calendarService(runtime, preferences, calendarStores)
        , calendar(calendarService)
        , tabMonitor(tabSource, [this] { return frontmost->frontmostApplicationId(); })
        , browserTabs(tabMonitor)
    {
        // Chat applications count only while they record: ask who does.
        processes.setDeviceUsers([this] {
            // Rebuilt on every call: microphone users first, then camera users from the combined
            // /proc and PipeWire sensor, simply concatenated.
            std::vector<DeviceUser> users = micSensor.users();
            for (DeviceUser &user : anyCamera.users())
                users.push_back(std::move(user));
            return users;
        });
    }

    // Members are initialised in declaration order, not initialiser-list order, so this order is
    // what lets each wrapper below be built from parts that already exist; destruction runs in
    // reverse, taking wrappers down before what they reference. Moving a member above something it
    // is built from would hand it an unconstructed object.
    ProcCameraSensor cameraSensor;
    PulseMicSensor micSensor;
    ProcProcessTable processTable;
    X11FullscreenProbe fullscreen;
    PipeWireScreenCastProbe screenCasts;
    SessionFileBrowserTabSource tabSource;
    std::unique_ptr<FrontmostApplication> frontmost;
    LinuxCalendarStoreFactory calendarStores;
    // Cameras held open by a process, and cameras used through PipeWire.
    PipeWireCameraSensor pipeWireCameras;
    CombinedDeviceUsageSensor anyCamera;
    DeviceMonitor camera;
    DeviceMonitor microphone;
    ProcessMonitor processes;
    ScreenShareMonitor screenShare;
    CalendarService calendarService;
    CalendarServiceSource calendar;
    BrowserMeetingTabMonitor tabMonitor;
    BrowserTabMonitorProbe browserTabs;
};

LinuxMeetingSignals::LinuxMeetingSignals(Runtime &runtime, PreferencesStore &preferences)
    : m_parts(std::make_unique<Parts>(runtime, preferences))
{
}

LinuxMeetingSignals::~LinuxMeetingSignals() = default;

MeetingSignalSources LinuxMeetingSignals::sources()
{
    Parts &p = *m_parts;
    // The monitors go in by reference, so the returned bundle must not outlive this object.
    return MeetingSignalSources{p.camera, p.microphone, p.processes, p.screenShare, p.calendar, p.browserTabs};
}

// The combined /proc-and-PipeWire view, the same one the camera monitor reads, not the /proc
// sensor alone.
DeviceUsageSensor &LinuxMeetingSignals::cameraSensor() { return m_parts->anyCamera; }
DeviceUsageSensor &LinuxMeetingSignals::microphoneSensor() { return m_parts->micSensor; }
FullscreenProbe &LinuxMeetingSignals::fullscreenProbe() { return m_parts->fullscreen; }
ScreenCastProbe &LinuxMeetingSignals::screenCastProbe() { return m_parts->screenCasts; }
// Never null: both branches of frontmostApplicationForSession return a new object.
FrontmostApplication &LinuxMeetingSignals::frontmostApplication() { return *m_parts->frontmost; }
BrowserTabSource &LinuxMeetingSignals::browserTabSource() { return m_parts->tabSource; }
BrowserMeetingTabMonitor &LinuxMeetingSignals::browserTabMonitor() { return m_parts->tabMonitor; }
CalendarService &LinuxMeetingSignals::calendarService() { return m_parts->calendarService; }

} // namespace stirwell
