/*
 * Tests the in-memory preferences store and its file-backed variant, running in a temporary XDG
 * tree. The tests cover typed setters and getters, how values of the wrong type read, change
 * signals, and how the file store loads, sets aside a corrupt file, keeps values it cannot
 * interpret, replaces its file atomically, copes with an unwritable location or a full disk, and
 * removes old temporary files at start. TempXdg redirects the config and data homes for its
 * lifetime, so default paths resolve inside it. A FilePreferencesStore built without a path uses
 * defaultFilePath, so a second store reads what the first wrote.
 */
#include "services/storage/DataDirectory.h"
#include "services/storage/FilePreferencesStore.h"
#include "support/FileSizeLimit.h"
#include "support/TempXdg.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace stirwell;
using stirwell::test::FileSizeLimit;
using stirwell::test::readFile;
using stirwell::test::setModified;
using stirwell::test::TempXdg;
using stirwell::test::writeFile;

TEST(FilePreferencesStore, EveryTypeRoundTripsThroughTheFile)
{
    TempXdg xdg;
    // The length is given explicitly so the whole binary value is kept.
    const QByteArray bytes("\x00\x01\xffpayload", 10);
    {
        // The inner scope ends this store before a second one loads the same file, proving the
        // values came from disk.
        FilePreferencesStore store;
        EXPECT_EQ(store.filePath(), xdg.configHome() + QStringLiteral("/stirwell/preferences.json"));
        store.setBool(QStringLiteral("flag"), true);
        store.setInt(QStringLiteral("count"), -42);
        store.setDouble(QStringLiteral("ratio"), 0.85);
        store.setString(QStringLiteral("name"), QStringLiteral("Grüße \"quoted\"\n"));
        store.setBytes(QStringLiteral("blob"), bytes);
        EXPECT_TRUE(store.lastWriteSucceeded());
    }
    FilePreferencesStore reloaded;
    EXPECT_TRUE(reloaded.loadProblem().isEmpty());
    EXPECT_EQ(reloaded.boolValue(QStringLiteral("flag")), true);
    EXPECT_EQ(reloaded.intValue(QStringLiteral("count")), -42);
    EXPECT_EQ(reloaded.doubleValue(QStringLiteral("ratio")), 0.85);
    EXPECT_EQ(reloaded.stringValue(QStringLiteral("name")), QStringLiteral("Grüße \"quoted\"\n"));
    EXPECT_EQ(reloaded.bytesValue(QStringLiteral("blob")), bytes);
    // The file is for people too: indented JSON.
    EXPECT_TRUE(readFile(reloaded.filePath()).contains("\n    \"count\": -42"));
}

TEST(PreferencesStore, WrongTypeReadsAsAbsentButIsToldApartFromMissing)
{
    PreferencesStore store;
    store.setString(QStringLiteral("breakIntervalMinutes"), QStringLiteral("forty-five"));
    // A string stored under an int key reads as nullopt from every typed getter, but type() still
    // reports String, unlike a key that was never set.
    EXPECT_EQ(store.intValue(QStringLiteral("breakIntervalMinutes")), std::nullopt);
    EXPECT_EQ(store.boolValue(QStringLiteral("breakIntervalMinutes")), std::nullopt);
    EXPECT_EQ(store.type(QStringLiteral("breakIntervalMinutes")), PreferenceType::String);
    EXPECT_EQ(store.type(QStringLiteral("nothing")), PreferenceType::Missing);

    // Numbers: integers read as doubles, whole doubles as integers, not
    // fractional ones; and no number reads as a Boolean.
    store.setInt(QStringLiteral("i"), 45);
    store.setDouble(QStringLiteral("whole"), 45.0);
    store.setDouble(QStringLiteral("half"), 2.5);
    EXPECT_EQ(store.doubleValue(QStringLiteral("i")), 45.0);
    // A double with no fractional part reads as an int, 2.5 does not, and no number reads as a
    // Boolean.
    EXPECT_EQ(store.intValue(QStringLiteral("whole")), 45);
    EXPECT_EQ(store.intValue(QStringLiteral("half")), std::nullopt);
    EXPECT_EQ(store.boolValue(QStringLiteral("i")), std::nullopt);
}

TEST(PreferencesStore, ChangesAreSignalledOnce)
{
    PreferencesStore store;
    QSignalSpy spy(&store, &PreferencesStore::changed);
    store.setBool(QStringLiteral("enableSounds"), false);
    // Setting an identical value and removing an absent key emit nothing, leaving two signals: the
    // first set and the first remove. Each signal carries the key.
    store.setBool(QStringLiteral("enableSounds"), false); // unchanged: no signal
    store.remove(QStringLiteral("enableSounds"));
    store.remove(QStringLiteral("enableSounds"));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("enableSounds"));
}

TEST(FilePreferencesStore, ACorruptFileIsKeptAsideAndDefaultsApply)
{
    TempXdg xdg;
    const QString path = FilePreferencesStore::defaultFilePath();
    writeFile(path, "{\"breakIntervalMinutes\": 50, oops");
    // The file fails to parse, so the store starts empty, reports a load problem and copies the
    // raw bytes to setAsidePath.
    FilePreferencesStore store;
    EXPECT_FALSE(store.loadProblem().isEmpty());
    EXPECT_TRUE(store.keys().isEmpty());
    ASSERT_FALSE(store.setAsidePath().isEmpty());
    EXPECT_EQ(readFile(store.setAsidePath()), QByteArray("{\"breakIntervalMinutes\": 50, oops"));

    // The next write starts a fresh file and never touches the one set aside.
    store.setInt(QStringLiteral("breakIntervalMinutes"), 40);
    // A temporary store reloads the fresh file and sees the new value, while the set-aside copy
    // keeps the broken text.
    EXPECT_EQ(FilePreferencesStore().intValue(QStringLiteral("breakIntervalMinutes")), 40);
    EXPECT_EQ(readFile(store.setAsidePath()), QByteArray("{\"breakIntervalMinutes\": 50, oops"));
}

TEST(FilePreferencesStore, HandEditedValuesOfUnknownShapeSurviveAWrite)
{
    TempXdg xdg;
    const QString path = FilePreferencesStore::defaultFilePath();
    writeFile(path, R"({"list": [1, 2], "nothing": null, "enableSounds": "yes", "bad": {"base64": "@@"}})");
    FilePreferencesStore store;
    // A list has no preference type, so it reads as Unreadable and is named in the load problem.
    // "yes" is not a Boolean, and the bad base64 yields no bytes.
    EXPECT_EQ(store.type(QStringLiteral("list")), PreferenceType::Unreadable);
    EXPECT_EQ(store.boolValue(QStringLiteral("enableSounds")), std::nullopt);
    EXPECT_EQ(store.bytesValue(QStringLiteral("bad")), std::nullopt);
    EXPECT_TRUE(store.loadProblem().contains(QStringLiteral("list")));

    // Writing an unrelated key rewrites the file, and the uninterpreted values must come back
    // exactly as they were loaded.
    store.setBool(QStringLiteral("other"), true);
    const QJsonObject written = QJsonDocument::fromJson(readFile(path)).object();
    EXPECT_EQ(written.value(QStringLiteral("list")).toArray().size(), 2);
    EXPECT_TRUE(written.contains(QStringLiteral("nothing")));
    EXPECT_EQ(written.value(QStringLiteral("enableSounds")).toString(), QStringLiteral("yes"));
}

TEST(FilePreferencesStore, WritesAreAtomicReplacements)
{
    TempXdg xdg;
    FilePreferencesStore store;
    store.setInt(QStringLiteral("a"), 1);
    const QString dir = QFileInfo(store.filePath()).absolutePath();
    store.setInt(QStringLiteral("a"), 2);
    // No temporary or partial file is left beside the real one, and the file
    // always holds a complete document.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("preferences.json")});
    EXPECT_EQ(QJsonDocument::fromJson(readFile(store.filePath())).object().value(QStringLiteral("a")).toInt(), 2);
}

TEST(FilePreferencesStore, AnUnwritableLocationKeepsValuesInMemory)
{
    TempXdg xdg;
    writeFile(xdg.root() + QStringLiteral("/blocker"), "a file where a directory should be");
    // The path lies beneath a regular file, so the directory cannot be created. The write fails,
    // but the value is still held in memory.
    FilePreferencesStore store(xdg.root() + QStringLiteral("/blocker/stirwell/preferences.json"));
    store.setBool(QStringLiteral("flag"), true);
    EXPECT_FALSE(store.lastWriteSucceeded());
    EXPECT_EQ(store.boolValue(QStringLiteral("flag")), true);
}

// A full disk: every setting and onboarding state written before stays in
// the file; the change lives in memory and reaches the file with the next
// change once there is room.
TEST(FilePreferencesStore, AFullDiskKeepsThePreviousFile)
{
    TempXdg xdg;
    FilePreferencesStore store;
    store.setBool(QStringLiteral("onboardingCompleted"), true);
    const QByteArray good = readFile(store.filePath());
    {
        // Only 10 bytes of growth are allowed, and the 200-character string needs more, so the
        // write fails and the old file stays whole.
        FileSizeLimit full(good.size() + 10);
        store.setString(QStringLiteral("calendarFilePaths"), QString(200, QLatin1Char('x')));
        EXPECT_FALSE(store.lastWriteSucceeded());
    }
    EXPECT_EQ(readFile(store.filePath()), good);
    EXPECT_EQ(store.stringValue(QStringLiteral("calendarFilePaths")), QString(200, QLatin1Char('x')));

    // Once the limit is lifted, this write saves the whole in-memory state, including the change
    // that failed earlier.
    store.setInt(QStringLiteral("workIntervalMinutes"), 40);
    EXPECT_TRUE(store.lastWriteSucceeded());
    FilePreferencesStore reloaded;
    EXPECT_EQ(reloaded.boolValue(QStringLiteral("onboardingCompleted")), true);
    EXPECT_EQ(reloaded.stringValue(QStringLiteral("calendarFilePaths")), QString(200, QLatin1Char('x')));
    EXPECT_EQ(reloaded.intValue(QStringLiteral("workIntervalMinutes")), 40);
}

TEST(FilePreferencesStore, StaleTemporaryFilesAreRemovedAtStart)
{
    TempXdg xdg;
    const QString path = FilePreferencesStore::defaultFilePath();
    writeFile(path, R"({"a": 1})");
    writeFile(path + QStringLiteral(".Ab12Cd"), "{\"par");
    // This file is aged two hours and is removed at load. The ".Young1" file is fresh, so it is
    // kept, since it could belong to a write still under way.
    setModified(path + QStringLiteral(".Ab12Cd"), -7200);
    writeFile(path + QStringLiteral(".Young1"), "{\"par");
    FilePreferencesStore store;
    EXPECT_EQ(store.intValue(QStringLiteral("a")), 1);
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
              (QStringList{QStringLiteral("preferences.json"), QStringLiteral("preferences.json.Young1")}));
}

TEST(DataDirectory, IsStirwellUnderXdgDataHome)
{
    TempXdg xdg;
    // The data directory is always "Stirwell" under the redirected data home.
    EXPECT_EQ(defaultDataDirectory(), xdg.dataHome() + QStringLiteral("/Stirwell"));
}
