#pragma once

#include <QString>

namespace stirwell {

// share/stirwell beside the running program: installed (bin/../share) or in
// the build tree (src/app/../../share). Needs the application object.
[[nodiscard]] QString installedShareDirectory();

} // namespace stirwell
