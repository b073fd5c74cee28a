#include "services/storage/AtomicFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempXdg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace stirwell;
using stirwell::test::FileSizeLimit;
using stirwell::test::readFile;
using stirwell::test::setModified;
using stirwell::test::writeFile;

namespace {

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// A full disk: the new content does not fit. The good file stays exactly as
// it was and no temporary file is left behind; once space returns, the same
// call succeeds. The sizes straddle Qt's write buffer (16 KiB), below which a
// buffered save file would only fail in its final flush.
TEST(AtomicFile, AWriteThatDoesNotFitLeavesTheOldFileAsItWas)
{
    for (const qsizetype size : {qsizetype(200), qsizetype(20000), qsizetype(70000)}) {
        SCOPED_TRACE(size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("records.json"));
        const QByteArray good = "{\"good\": true}\n";
        writeFile(path, good);
        const QByteArray bigger(size, 'x');
        {
            FileSizeLimit full(size / 2);
            QString error;
            EXPECT_FALSE(writeFileAtomically(path, bigger, &error));
            EXPECT_FALSE(error.isEmpty());
        }
        EXPECT_EQ(readFile(path), good);
        EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("records.json")});

        EXPECT_TRUE(writeFileAtomically(path, bigger));
        EXPECT_EQ(readFile(path), bigger);
    }
}

TEST(AtomicFile, NothingNeverReplacesSomething)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.json"));
    writeFile(path, "{}");
    QString error;
    EXPECT_FALSE(writeFileAtomically(path, {}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("non-empty")));
    EXPECT_EQ(readFile(path), "{}");

    // An empty file may stay empty, and a new one may start empty.
    const QString empty = dir.filePath(QStringLiteral("empty"));
    writeFile(empty, {});
    EXPECT_TRUE(writeFileAtomically(empty, {}));
    EXPECT_TRUE(writeFileAtomically(dir.filePath(QStringLiteral("new")), {}));
}

TEST(AtomicFile, AReadOnlyTargetOrMissingDirectoryFailsCleanly)
{
    QTemporaryDir dir;
    EXPECT_FALSE(writeFileAtomically(dir.filePath(QStringLiteral("missing/file.json")), "{}"));
    // A directory where the file should be.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkdir(blocked));
    EXPECT_FALSE(writeFileAtomically(blocked, "{}"));
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

TEST(AtomicFile, OnlyStaleTemporaryFilesOfTheTargetAreRemoved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("daily-records.json"));
    writeFile(path, "{}");
    struct Entry {
        const char *name;
        int ageSeconds;
        bool removed;
    };
    const Entry entries[] = {
        {"daily-records.json.a1B2c3", 2 * 3600, true},
        {"daily-records.json.Zz9Yy8", 3700, true},
        {"daily-records.json.q1w2e3", 60, false}, // may be a write under way
        {"daily-records.backup.json", 2 * 3600, false},
        {"daily-records.corrupt-20250101T000000Z.json", 2 * 3600, false},
        {"daily-records.json.toolong1", 2 * 3600, false},
        {"other.json.a1B2c3", 2 * 3600, false},
    };
    for (const Entry &entry : entries) {
        const QString file = dir.filePath(QLatin1String(entry.name));
        writeFile(file, "partial");
        setModified(file, -entry.ageSeconds);
    }
    EXPECT_EQ(removeStaleTemporaryFiles(path, QDateTime::currentDateTimeUtc()), 2);
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(QFile::exists(dir.filePath(QLatin1String(entry.name))), !entry.removed);
    }
    EXPECT_TRUE(QFile::exists(path));
}

// Appends are whole lines or nothing: a full disk never leaves a torn line,
// and appending resumes once space returns.
TEST(AtomicFile, AnAppendThatDoesNotFitIsUndone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.jsonl"));
    ASSERT_TRUE(appendToFile(path, "first\n"));
    {
        FileSizeLimit full(10);
        EXPECT_FALSE(appendToFile(path, "a line longer than the space left\n"));
    }
    EXPECT_EQ(readFile(path), "first\n");
    EXPECT_TRUE(appendToFile(path, "second\n"));
    EXPECT_EQ(readFile(path), "first\nsecond\n");
}
