/*
 * Finds plugin libraries relative to the running executable: the candidate directories feed the
 * file search, and the loader opens its first hit.
 */
#include "platform/linux/PluginDirectories.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace stirwell {

QStringList stirwellPluginDirectories()
{
    // Resolves the executable through /proc, following symlinks; when that fails no directory is
    // searched and every lookup finds nothing.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (program.isEmpty())
        return {};
    const QDir bin = QFileInfo(program).dir();
    return {bin.path(), QDir::cleanPath(bin.filePath(QStringLiteral(STIRWELL_PLUGIN_DIR_FROM_BIN)))};
}

QString findStirwellPlugin(const QString &name)
{
    for (const QString &directory : stirwellPluginDirectories()) {
        const QString path = QDir(directory).filePath(QStringLiteral("lib%1.so").arg(name));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

bool loadStirwellPlugin(QLibrary &library, const QString &name)
{
    // An already-loaded library is kept as it is, whatever name is asked for.
    if (library.isLoaded())
        return true;
    const QString path = findStirwellPlugin(name);
    if (path.isEmpty())
        return false;
    library.setFileName(path);
    if (library.load())
        return true;
    qWarning("stirwell: the plugin %s did not load: %s", qPrintable(path), qPrintable(library.errorString()));
    return false;
}

} // namespace stirwell
