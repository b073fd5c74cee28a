#include "platform/linux/PluginDirectories.h"

#include <QDir>
#include <QFileInfo>

namespace stirwell {

QStringList stirwellPluginDirectories()
{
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

} // namespace stirwell
