#include "services/storage/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace stirwell {

namespace {

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    if (bytes.isEmpty()) {
        const QFileInfo existing(path);
        if (existing.exists() && existing.size() > 0)
            return fail(error, QStringLiteral("refused to replace a non-empty file with nothing"));
    }
    QSaveFile file(path);
    // Unbuffered on purpose: with a write buffer, the last flush happens
    // inside commit(), and a flush that fails there (no space left) is not
    // seen by commit(), which then renames a truncated file over the good
    // one. Unbuffered, every write reports its own failure and the save file
    // remembers it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(error, file.errorString());
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(error, reason);
        }
        written += n;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError || file.size() != bytes.size()) {
        const QString reason = file.error() != QFileDevice::NoError
            ? file.errorString()
            : QStringLiteral("wrote %1 of %2 bytes").arg(file.size()).arg(bytes.size());
        file.cancelWriting();
        return fail(error, reason);
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

int removeStaleTemporaryFiles(const QString &path, const QDateTime &now)
{
    const QFileInfo target(path);
    const QDir dir = target.absoluteDir();
    // The save file's temporary name is the target's name and a dot followed
    // by six random letters or digits.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(target.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    int removed = 0;
    const QFileInfoList entries =
        dir.entryInfoList({target.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &entry : entries) {
        if (!pattern.match(entry.fileName()).hasMatch())
            continue;
        if (entry.lastModified().secsTo(now) <= 3600)
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

bool appendToFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    const qint64 before = file.size();
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written == bytes.size())
        return true;
    // A partial append would leave a torn line that every later line follows.
    (void)file.resize(before);
    return false;
}

} // namespace stirwell
