/*
 * Keeps preferences in a JSON file, loaded once at construction and written back whole and
 * atomically by persist. Loading first removes stale temporary files from interrupted saves. A
 * missing file leaves defaults in place. A file that cannot be opened or parsed is reported in
 * m_loadProblem, and one that does not parse is renamed aside so that the next persist cannot
 * overwrite it.
 */
#include "services/storage/FilePreferencesStore.h"

#include "services/storage/AtomicFile.h"
#include "services/storage/JsonDocument.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace stirwell {

FilePreferencesStore::FilePreferencesStore(QString filePath, QObject *parent)
    : PreferencesStore(parent)
    , m_filePath(std::move(filePath))
{
    load();
}

QString FilePreferencesStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/stirwell/preferences.json");
}

void FilePreferencesStore::load()
{
    // Only temporary files older than an hour are removed, so a save under way in another process
    // is left alone.
    removeStaleTemporaryFiles(m_filePath, QDateTime::currentDateTimeUtc());
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_loadProblem = QStringLiteral("preferences file cannot be read: %1").arg(file.errorString());
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    QString reason;
    if (const std::optional<QJsonObject> parsed = parseJsonObject(bytes, &reason)) {
        // loadJson returns the names of entries it could not read; the message states that they
        // are kept as they are.
        const QStringList unreadable = loadJson(*parsed);
        if (!unreadable.isEmpty())
            m_loadProblem = QStringLiteral("preferences of unknown shape kept as they are: %1")
                                .arg(unreadable.join(QStringLiteral(", ")));
        return;
    }

    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = m_filePath + QStringLiteral(".corrupt-") + stamp;
    // When the stamped name is taken, a suffix starting at 2 is added: <path>.corrupt-<stamp>,
    // then -2, then -3.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = m_filePath + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(m_filePath, aside)) {
        m_setAsidePath = aside;
        m_loadProblem = QStringLiteral("preferences file unreadable: %1; moved to %2, defaults apply")
                            .arg(reason, aside);
    } else {
        // The file stays in place, so the next persist writes over it.
        m_loadProblem = QStringLiteral("preferences file unreadable: %1; it could not be moved aside, so "
                                       "defaults apply and it will be replaced on the next change")
                            .arg(reason);
    }
}

void FilePreferencesStore::persist()
{
    // The flag is cleared first, so every early return reports the write as failed.
    m_lastWriteSucceeded = false;
    // writeFileAtomically needs the directory to exist.
    if (!QDir().mkpath(QFileInfo(m_filePath).absolutePath()))
        return;
    m_lastWriteSucceeded =
        writeFileAtomically(m_filePath, QJsonDocument(toJson()).toJson(QJsonDocument::Indented));
}

} // namespace stirwell
