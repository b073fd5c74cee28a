// The exercise catalog (Exercises.json, which a packager may replace).
#include "FuzzCheck.h"

#include "services/habits/ExerciseDatabase.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace stirwell;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<ExerciseDatabase> catalog = ExerciseDatabase::decode(bytes, &error);
    fuzz::check(catalog.has_value() || !error.isEmpty(), "a refused catalog says why");
    return 0;
}
