/*
 * Maps the micro-break alert style to and from its stored text and its display label. It also
 * reads the preference and repairs a stored value that is not valid.
 */
#include "features/microbreak/MicroBreakAlertStyle.h"

#include "services/storage/PreferencesStore.h"

namespace stirwell {

QString rawValue(MicroBreakAlertStyle style)
{
    switch (style) {
    case MicroBreakAlertStyle::floating:
        return QStringLiteral("floating");
    case MicroBreakAlertStyle::notification:
        return QStringLiteral("notification");
    }
    // Reached only for a value outside the enum, which falls back to the floating text.
    return QStringLiteral("floating");
}

template <>
std::optional<MicroBreakAlertStyle> fromRawValue<MicroBreakAlertStyle>(const QString &raw)
{
    // Exact, case-sensitive match against each style's text, so "Floating" finds nothing.
    for (const MicroBreakAlertStyle style : kAllMicroBreakAlertStyles)
        if (rawValue(style) == raw)
            return style;
    return std::nullopt;
}

QString label(MicroBreakAlertStyle style)
{
    switch (style) {
    case MicroBreakAlertStyle::floating:
        return QStringLiteral("Floating reminder");
    case MicroBreakAlertStyle::notification:
        return QStringLiteral("System notification");
    }
    return QStringLiteral("Floating reminder");
}

MicroBreakAlertStyle resolvedMicroBreakAlertStyle(const QString &raw)
{
    return fromRawValue<MicroBreakAlertStyle>(raw).value_or(MicroBreakAlertStyle::floating);
}

MicroBreakAlertStyle persistedMicroBreakAlertStyle(PreferencesStore &preferences)
{
    if (!preferences.contains(kMicroBreakAlertStyleKey))
        return MicroBreakAlertStyle::floating;
    const std::optional<QString> stored = preferences.stringValue(kMicroBreakAlertStyleKey);
    const MicroBreakAlertStyle style = resolvedMicroBreakAlertStyle(stored.value_or(QString()));
    // A stored value that is not text reads as none, resolves to floating and differs from
    // "floating", so it is overwritten. A stored "floating" or "notification" is left untouched.
    if (stored != rawValue(style))
        preferences.setString(kMicroBreakAlertStyleKey, rawValue(style));
    return style;
}

} // namespace stirwell
