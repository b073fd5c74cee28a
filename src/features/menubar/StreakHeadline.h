#pragma once

#include <QString>

namespace stirwell {

// The popover header's streak line.
struct StreakHeadline {
    enum class Kind { days, start, earnedToday, inProgress };

    Kind kind = Kind::start;
    // The streak length, for `days`.
    int days = 0;

    // "flame.fill" for a streak or a day already earned, else "flame".
    [[nodiscard]] QString icon() const
    {
        return kind == Kind::days || kind == Kind::earnedToday ? QStringLiteral("flame.fill")
                                                               : QStringLiteral("flame");
    }
    [[nodiscard]] QString text() const
    {
        switch (kind) {
        case Kind::days: return QStringLiteral("%1-Day Streak").arg(days);
        case Kind::start: return QStringLiteral("Start Your Streak");
        case Kind::earnedToday: return QStringLiteral("Streak earned today");
        case Kind::inProgress: return QStringLiteral("Streak in progress");
        }
        return {};
    }

    friend bool operator==(const StreakHeadline &, const StreakHeadline &) = default;
};

} // namespace stirwell
