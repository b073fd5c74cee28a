#pragma once

namespace stirwell {

// Where the current moment lies in the user's day.
enum class DayPhase { workday, afterHours, quiet };

} // namespace stirwell
