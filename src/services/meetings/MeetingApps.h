#pragma once

#include "services/meetings/RunningProcesses.h"

#include <QSet>
#include <QString>

namespace stirwell {

// The meeting applications of Linux, by how a running copy shows itself: the
// process or executable name of a native install, the Flatpak application id
// and the Snap name. Matching is exact and case-sensitive.
//
// Chat applications (Slack, Discord and Vesktop, Skype) are open all day for
// their messages; their calls are a small part of it. They are listed apart
// so that the meeting check counts them only while they record from the
// microphone or the camera.
struct MeetingApps {
    static const QSet<QString> &processNames();
    static const QSet<QString> &flatpakIds();
    static const QSet<QString> &snapNames();
    static const QSet<QString> &chatProcessNames();
    static const QSet<QString> &chatFlatpakIds();
    static const QSet<QString> &chatSnapNames();

    // Either kind.
    [[nodiscard]] static bool isMeetingApp(const ProcessInfo &process);
    [[nodiscard]] static bool isChatApp(const ProcessInfo &process);
};

} // namespace stirwell
