#pragma once

#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace stirwell {

// What `stirwell ctl status` shows of the engine's properties (those of
// com.stirwell.Engine1, by name), `elapsed` seconds after they were read:
// the running countdown is carried forward by that much.
struct CtlStatus {
    QString text;
    QString tooltip;
    // Waybar's custom-module fields (text, tooltip, class, alt, percentage)
    // and state, seconds_remaining, break_type, pause_reasons, streak_days.
    QJsonObject json;
    // Seconds until `text` would read differently without any change from
    // the engine; negative: never.
    double nextChangeIn = -1;
};

[[nodiscard]] CtlStatus ctlStatus(const QVariantMap &properties, double elapsed);

// What `stirwell ctl stats` prints of the engine's Stats() figures: a few
// lines with the page's texts (streak, today, breaks by kind, the week and
// the identity message); nothing when the figures do not read as such.
[[nodiscard]] std::optional<QString> ctlStatsSummary(const QVariantMap &figures);

// `stirwell ctl ARGS...` (ARGS without "ctl"): status [--json] [--follow],
// stats [--json], take-break, snooze, pause MINUTES|HH:MM, resume, quit,
// eye-done, eye-dismiss. Returns the exit status: 0 done, 1 refused by the engine (its
// reason on standard error), 2 a usage error, 3 Stirwell is not running.
// Needs only a QCoreApplication.
[[nodiscard]] int runCtlCommand(const QStringList &arguments);

} // namespace stirwell
