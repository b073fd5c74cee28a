/*
 * Holds the string identifiers of the popover's actions. MenuBarContentVM compares incoming ids
 * against these to decide which actions are offered and what each one does.
 */
#pragma once

#include <QString>

namespace stirwell::menuBarAction {

// The identifiers of the popover's actions, as reported under "action_id".
inline const QString takeBreak = QStringLiteral("take_break");
inline const QString endBreak = QStringLiteral("end_break");
inline const QString resume = QStringLiteral("resume");
inline const QString settings = QStringLiteral("settings");
inline const QString modePill = QStringLiteral("mode_pill");
inline const QString stats = QStringLiteral("stats");
inline const QString precommit = QStringLiteral("precommit");
inline const QString quit = QStringLiteral("quit");
inline const QString pauseUntilEndOfDay = QStringLiteral("pause_until_end_of_day");

// "pause_for_30m"
[[nodiscard]] inline QString pauseFor(int minutes)
{
    // For example, pauseFor(120) gives "pause_for_120m". MenuBarContentVM::trigger matches only
    // 30, 60 and 120 minutes.
    return QStringLiteral("pause_for_%1m").arg(minutes);
}

} // namespace stirwell::menuBarAction
