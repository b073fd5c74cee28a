#pragma once

#include "services/meetings/SensorReading.h"

#include <QSet>
#include <QString>

namespace stirwell {

class RunningProcesses;
class ScreenCastProbe;

// Is the screen being shared or recorded? Yes when the compositor or portal
// streams the screen to someone (where a probe for that exists), or a screen
// recorder captures. Capture by an X11 client itself (a meeting app grabbing
// the root window) cannot be seen. Main thread only.
//
// A recorder counts only while it captures, never for being open:
// - command-line recorders (wf-recorder, wl-screenrec, gpu-screen-recorder)
//   capture from start to exit, so they count while they run;
// - recording applications (OBS, SimpleScreenRecorder, vokoscreenNG, Kazam,
//   Peek, Kooha) count while they write a video file; what they stream
//   through the desktop portal is seen by the screencast probe, and what
//   they leave to an ffmpeg screen grab by the grabbing-tool rule;
// - general tools count with a screen-grab argument (ffmpeg -f x11grab).
class ScreenShareMonitor {
public:
    // `screenCast` may be null where the session offers no such probe.
    ScreenShareMonitor(RunningProcesses &processes, ScreenCastProbe *screenCast);

    // Recorders that capture for as long as they run, by process name.
    static const QSet<QString> &continuousRecorderNames();
    // Recording applications, by process name: they count while writing a
    // file with one of `recordingSuffixes`.
    static const QSet<QString> &recorderApplicationNames();
    static const QSet<QString> &recordingSuffixes();
    // General tools that record the screen only with one of these arguments
    // (ffmpeg -f x11grab).
    static const QSet<QString> &grabbingToolNames();
    static const QSet<QString> &grabArguments();

    [[nodiscard]] SensorReading isScreenSharing();

private:
    RunningProcesses &m_processes;
    ScreenCastProbe *m_screenCast;
};

} // namespace stirwell
