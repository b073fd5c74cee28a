#pragma once

#include "services/meetings/DeviceUsageSensor.h"
#include "services/meetings/SensorReading.h"

#include <functional>
#include <vector>

namespace stirwell {

class FullscreenProbe;
class RunningProcesses;

// Is a meeting application running? Does the active window cover the whole
// primary screen? Main thread only; asked on every meeting update.
class ProcessMonitor {
public:
    // The processes using the microphone or the camera now.
    using DeviceUsers = std::function<std::vector<DeviceUser>()>;

    ProcessMonitor(RunningProcesses &processes, FullscreenProbe &fullscreen);

    // Where the capture devices' users come from; without it a chat
    // application never counts.
    void setDeviceUsers(DeviceUsers users) { m_deviceUsers = std::move(users); }

    // yes while a meeting application runs, or a chat application (see
    // MeetingApps) records from the microphone or the camera: a process of
    // it, or one with its executable's name (a sandboxed copy), is among the
    // devices' users. `unknown` when the processes cannot be listed.
    [[nodiscard]] SensorReading isMeetingAppRunning();
    [[nodiscard]] SensorReading isFrontmostFullscreen();

private:
    RunningProcesses &m_processes;
    FullscreenProbe &m_fullscreen;
    DeviceUsers m_deviceUsers;
};

} // namespace stirwell
