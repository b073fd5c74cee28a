/*
 * Tells whether a process belongs to a known meeting or chat application by comparing its sandbox
 * ids and names against fixed sets. Each of the six set accessors builds its set once, on first
 * call, and returns a reference to it. The private `matches` helper does the comparison against
 * either the meeting sets or the chat sets. `isMeetingApp` accepts either kind, while `isChatApp`
 * accepts only chat applications.
 */
#include "services/meetings/MeetingApps.h"

namespace stirwell {

namespace {
// The kernel keeps only the first 15 bytes of a process name.
constexpr int kShortNameLength = 15;

// Checks run in a fixed order: Flatpak id, Snap name, executable name, then kernel short name. The
// first hit wins, and an empty field is skipped rather than looked up.
bool matches(const ProcessInfo &process, const QSet<QString> &processNames, const QSet<QString> &flatpakIds,
             const QSet<QString> &snapNames)
{
    if (!process.flatpakId.isEmpty() && flatpakIds.contains(process.flatpakId))
        return true;
    if (!process.snapName.isEmpty() && snapNames.contains(process.snapName))
        return true;
    if (!process.executableName.isEmpty() && processNames.contains(process.executableName))
        return true;
    if (process.name.isEmpty())
        return false;
    if (processNames.contains(process.name))
        return true;
    // A truncated short name matches a longer listed name by its first 15 bytes.
    if (process.name.size() == kShortNameLength) {
        for (const QString &listed : processNames)
            if (listed.size() > kShortNameLength && listed.startsWith(process.name))
                return true;
    }
    return false;
}
} // namespace

// The function-local static is built once, on the first call, and then shared by all callers.
const QSet<QString> &MeetingApps::processNames()
{
    // Zoom; Teams for Linux; Webex; Jitsi Meet.
    static const QSet<QString> names = {
        QStringLiteral("zoom"),  QStringLiteral("ZoomLauncher"), QStringLiteral("teams-for-linux"),
        QStringLiteral("CiscoCollabHost"), QStringLiteral("webex"), QStringLiteral("jitsi-meet"),
    };
    return names;
}

const QSet<QString> &MeetingApps::flatpakIds()
{
    static const QSet<QString> ids = {
        QStringLiteral("us.zoom.Zoom"),
        QStringLiteral("com.github.IsmaelMartinez.teams_for_linux"),
        QStringLiteral("org.jitsi.jitsi-meet"),
    };
    return ids;
}

const QSet<QString> &MeetingApps::snapNames()
{
    static const QSet<QString> names = {QStringLiteral("zoom-client"), QStringLiteral("teams-for-linux")};
    return names;
}

const QSet<QString> &MeetingApps::chatProcessNames()
{
    // Slack; Skype; Discord and its builds and the Vesktop client.
    static const QSet<QString> names = {
        QStringLiteral("slack"),      QStringLiteral("skypeforlinux"), QStringLiteral("Discord"),
        QStringLiteral("DiscordPTB"), QStringLiteral("DiscordCanary"), QStringLiteral("vesktop"),
    };
    return names;
}

const QSet<QString> &MeetingApps::chatFlatpakIds()
{
    static const QSet<QString> ids = {
        QStringLiteral("com.slack.Slack"),
        QStringLiteral("com.skype.Client"),
        QStringLiteral("com.discordapp.Discord"),
        QStringLiteral("dev.vencord.Vesktop"),
    };
    return ids;
}

const QSet<QString> &MeetingApps::chatSnapNames()
{
    static const QSet<QString> names = {QStringLiteral("slack"), QStringLiteral("skype"), QStringLiteral("discord")};
    return names;
}

bool MeetingApps::isMeetingApp(const ProcessInfo &process)
{
    // Chat applications count here as well, so callers that treat chat apps differently must ask
    // `isChatApp` first, as `ProcessMonitor` does.
    return matches(process, processNames(), flatpakIds(), snapNames()) || isChatApp(process);
}

bool MeetingApps::isChatApp(const ProcessInfo &process)
{
    return matches(process, chatProcessNames(), chatFlatpakIds(), chatSnapNames());
}

} // namespace stirwell
