#pragma once

#include <QString>
#include <QStringList>

class QLibrary;

namespace stirwell {

// Where Stirwell's plugins (libstirwell-*.so) are looked for, in order:
// beside the running program (the build tree), then the installed plugin
// directory (lib/stirwell beside bin). Usable before any application object
// exists.
[[nodiscard]] QStringList stirwellPluginDirectories();
// The plugin's path ("libNAME.so" in the first directory that has it);
// empty when none has.
[[nodiscard]] QString findStirwellPlugin(const QString &name);
// Loads plugin `name` into `library` (a warning says why it did not load);
// true when it is loaded.
[[nodiscard]] bool loadStirwellPlugin(QLibrary &library, const QString &name);

} // namespace stirwell
