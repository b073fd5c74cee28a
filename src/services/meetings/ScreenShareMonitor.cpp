/*
 * Decides whether the screen is shared or recorded, asking the screencast probe first and then the
 * process list. The constructor tells the process source which processes need their command lines
 * and their written file suffixes read, because the later rules depend on those fields. Each name
 * or suffix set is built once, on first use.
 */
#include "services/meetings/ScreenShareMonitor.h"

#include "services/meetings/RunningProcesses.h"
#include "services/meetings/ScreenCastProbe.h"

namespace stirwell {

ScreenShareMonitor::ScreenShareMonitor(RunningProcesses &processes, ScreenCastProbe *screenCast)
    : m_processes(processes)
    , m_screenCast(screenCast)
{
    // This must happen before the first `isScreenSharing`; until then arguments and suffixes stay
    // empty and the grabbing and recorder-application rules cannot fire.
    m_processes.setCommandLineNames(QStringList(grabbingToolNames().cbegin(), grabbingToolNames().cend()));
    m_processes.setWrittenFileNames(
        QStringList(recorderApplicationNames().cbegin(), recorderApplicationNames().cend()));
}

const QSet<QString> &ScreenShareMonitor::continuousRecorderNames()
{
    // gpu-screen-recorder's short name is cut to 15 bytes.
    static const QSet<QString> names = {
        QStringLiteral("wf-recorder"), QStringLiteral("wl-screenrec"), QStringLiteral("gpu-screen-recorder"),
        QStringLiteral("gpu-screen-reco"),
    };
    return names;
}

const QSet<QString> &ScreenShareMonitor::recorderApplicationNames()
{
    // Short names: "simplescreenrecorder" is cut to "simplescreenrec".
    static const QSet<QString> names = {
        QStringLiteral("obs"),          QStringLiteral("simplescreenrec"), QStringLiteral("simplescreenrecorder"),
        QStringLiteral("vokoscreenNG"), QStringLiteral("kazam"),           QStringLiteral("peek"),
        QStringLiteral("kooha"),
    };
    return names;
}

const QSet<QString> &ScreenShareMonitor::recordingSuffixes()
{
    static const QSet<QString> suffixes = {
        QStringLiteral("mkv"), QStringLiteral("mp4"), QStringLiteral("webm"), QStringLiteral("flv"),
        QStringLiteral("mov"), QStringLiteral("avi"), QStringLiteral("ogv"),  QStringLiteral("ts"),
        QStringLiteral("m4v"), QStringLiteral("gif"), QStringLiteral("apng"), QStringLiteral("m3u8"),
    };
    return suffixes;
}

const QSet<QString> &ScreenShareMonitor::grabbingToolNames()
{
    static const QSet<QString> names = {QStringLiteral("ffmpeg")};
    return names;
}

const QSet<QString> &ScreenShareMonitor::grabArguments()
{
    static const QSet<QString> arguments = {QStringLiteral("x11grab"), QStringLiteral("kmsgrab")};
    return arguments;
}

SensorReading ScreenShareMonitor::isScreenSharing()
{
    // A missing probe counts as unknown, not no.
    const SensorReading cast = m_screenCast ? m_screenCast->screenCastActive() : SensorReading::unknown;
    if (cast == SensorReading::yes)
        return SensorReading::yes;

    const std::vector<ProcessInfo> &list = m_processes.processes();
    for (const ProcessInfo &process : list) {
        // Both names are checked because the short name may be cut at 15 bytes, which is why the
        // cut form is listed as well.
        if (continuousRecorderNames().contains(process.name)
            || continuousRecorderNames().contains(process.executableName))
            return SensorReading::yes;
        // Only the short name is checked here. An application with nothing open for writing, or
        // writing only files of other suffixes, does not count.
        if (recorderApplicationNames().contains(process.name)) {
            for (const QString &suffix : process.writtenFileSuffixes)
                if (recordingSuffixes().contains(suffix))
                    return SensorReading::yes;
        }
        // Arguments are compared whole. Example: ffmpeg whose argument list holds "x11grab"
        // counts, while ffmpeg converting files does not.
        if (grabbingToolNames().contains(process.name)) {
            for (const QString &argument : process.arguments)
                if (grabArguments().contains(argument))
                    return SensorReading::yes;
        }
    }
    // Unknown only when neither source could answer; an empty listing with the probe answering no
    // gives no.
    if (list.empty() && cast == SensorReading::unknown)
        return SensorReading::unknown;
    return SensorReading::no;
}

} // namespace stirwell
