/*
 * Returns the first of share/stirwell one or two levels above the executable's directory that
 * exists, cleaned; if neither exists, the one-level path is returned anyway.
 */
#include "app/core/ShareDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace stirwell {

QString installedShareDirectory()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const QString &relative : {QStringLiteral("../share/stirwell"), QStringLiteral("../../share/stirwell")})
        if (QFileInfo(bin.filePath(relative)).isDir())
            return QDir::cleanPath(bin.filePath(relative));
    return QDir::cleanPath(bin.filePath(QStringLiteral("../share/stirwell")));
}

} // namespace stirwell
