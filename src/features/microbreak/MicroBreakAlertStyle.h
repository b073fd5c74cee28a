#pragma once

#include "models/RawValue.h"

#include <QString>

#include <array>

namespace stirwell {

class PreferencesStore;

// How an eye-break nudge is presented: a small floating panel near the top
// right of the main screen, or a system notification. The raw value is the
// case name.
enum class MicroBreakAlertStyle { floating, notification };

inline constexpr std::array<MicroBreakAlertStyle, 2> kAllMicroBreakAlertStyles = {
    MicroBreakAlertStyle::floating, MicroBreakAlertStyle::notification};

// The preference the settings screen writes and the nudge presentation reads.
inline const QString kMicroBreakAlertStyleKey = QStringLiteral("microBreakAlertStyle");

[[nodiscard]] QString rawValue(MicroBreakAlertStyle style);
template <>
[[nodiscard]] std::optional<MicroBreakAlertStyle> fromRawValue<MicroBreakAlertStyle>(const QString &raw);
// "Floating reminder", "System notification".
[[nodiscard]] QString label(MicroBreakAlertStyle style);

// The style a stored text names; anything else is `floating`.
[[nodiscard]] MicroBreakAlertStyle resolvedMicroBreakAlertStyle(const QString &raw);

// The style stored under "microBreakAlertStyle": `floating` when absent (and
// nothing is written); otherwise the resolved style, and when the stored
// value is not exactly that style's text (an unknown name, another type),
// the style's text is written back so the store holds a valid choice.
[[nodiscard]] MicroBreakAlertStyle persistedMicroBreakAlertStyle(PreferencesStore &preferences);

} // namespace stirwell
