#pragma once

#include <QVariant>

namespace stirwell {

// A value from the bus as plain Qt values: variants unwrapped, and arrays
// and dictionaries (which arrive still marshalled, at any depth) as lists
// and maps.
[[nodiscard]] QVariant plainDBusValue(const QVariant &value);

} // namespace stirwell
