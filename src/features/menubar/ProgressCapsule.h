#pragma once

#include <QString>

namespace stirwell {

// One capsule of the day's progress strip: a completed break, one still
// needed to keep the streak, or one beyond that.
enum class ProgressCapsule { done, needed, bonus };

[[nodiscard]] inline QString rawValue(ProgressCapsule capsule)
{
    switch (capsule) {
    case ProgressCapsule::done: return QStringLiteral("done");
    case ProgressCapsule::needed: return QStringLiteral("needed");
    case ProgressCapsule::bonus: return QStringLiteral("bonus");
    }
    return {};
}

} // namespace stirwell
