// The preferences file, as FilePreferencesStore loads it: whatever loads is
// written back as a file that loads to the same values, unknown shapes kept.
#include "FuzzCheck.h"

#include "services/storage/JsonDocument.h"
#include "services/storage/PreferencesStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

namespace {

class LoadedPreferences final : public stirwell::PreferencesStore {
public:
    using PreferencesStore::loadJson;
    using PreferencesStore::toJson;
};

// The file's text as the store writes it.
QByteArray fileText(const LoadedPreferences &store)
{
    return QJsonDocument(store.toJson()).toJson(QJsonDocument::Indented);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace stirwell;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString problem;
    const std::optional<QJsonObject> parsed = parseJsonObject(bytes, &problem);
    if (!parsed) {
        fuzz::check(!problem.isEmpty(), "a refused file says why");
        return 0;
    }
    LoadedPreferences first;
    const QStringList unreadable = first.loadJson(*parsed);
    for (const QString &key : unreadable)
        fuzz::check(first.type(key) == PreferenceType::Unreadable, "an unreadable value is kept as such");

    const QByteArray written = fileText(first);
    const std::optional<QJsonObject> reread = parseJsonObject(written);
    fuzz::check(reread.has_value(), "the written file parses");
    LoadedPreferences second;
    fuzz::check(second.loadJson(*reread) == unreadable, "the same keys are unreadable after a write");
    fuzz::check(second.keys() == first.keys(), "a write keeps every key");
    for (const QString &key : first.keys()) {
        fuzz::check(second.type(key) == first.type(key), "a write keeps each value's type");
        fuzz::check(second.value(key) == first.value(key), "a write keeps each value");
    }
    fuzz::check(fileText(second) == written, "writing is stable");
    return 0;
}
