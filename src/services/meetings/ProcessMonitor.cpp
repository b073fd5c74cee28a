/*
 * Answers the process-based meeting questions. A meeting application in the process list gives yes
 * at once. A chat application counts only when one of its processes, or a process with a chat
 * executable's name, is among the capture devices' users. The fullscreen question is passed
 * straight to the probe.
 */
#include "services/meetings/ProcessMonitor.h"

#include "services/meetings/FullscreenProbe.h"
#include "services/meetings/MeetingApps.h"
#include "services/meetings/RunningProcesses.h"

#include <QSet>

namespace stirwell {

ProcessMonitor::ProcessMonitor(RunningProcesses &processes, FullscreenProbe &fullscreen)
    : m_processes(processes)
    , m_fullscreen(fullscreen)
{
}

SensorReading ProcessMonitor::isMeetingAppRunning()
{
    const std::vector<ProcessInfo> &list = m_processes.processes();
    // An empty listing means the processes could not be read, so the answer is unknown rather than
    // no.
    if (list.empty())
        return SensorReading::unknown;
    QSet<qint64> chatPids;
    for (const ProcessInfo &process : list) {
        // Chat is tested first because `isMeetingApp` also accepts chat applications; in the other
        // order any open chat client would give yes.
        if (MeetingApps::isChatApp(process))
            chatPids.insert(process.pid);
        else if (MeetingApps::isMeetingApp(process))
            return SensorReading::yes;
    }
    if (chatPids.isEmpty() || !m_deviceUsers)
        return SensorReading::no;
    for (const DeviceUser &user : m_deviceUsers()) {
        // A pid of 0 is unknown and never matches. A process with pid 0 is then matched by
        // executable name through a made-up `ProcessInfo`, so the chat name rules, the 15-byte
        // prefix rule included, still apply.
        if (user.pid > 0 && chatPids.contains(user.pid))
            return SensorReading::yes;
        ProcessInfo named;
        named.name = user.executableName;
        named.executableName = user.executableName;
        if (!user.executableName.isEmpty() && MeetingApps::isChatApp(named))
            return SensorReading::yes;
    }
    return SensorReading::no;
}

SensorReading ProcessMonitor::isFrontmostFullscreen()
{
    return m_fullscreen.frontmostFullscreen();
}

} // namespace stirwell
