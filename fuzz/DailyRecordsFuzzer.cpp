// The records file: whatever decodes encodes to a file that decodes to the
// same records, and encoding is stable.
#include "FuzzCheck.h"

#include "services/habits/DailyRecordsCodec.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace stirwell;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<DailyRecordMap> records = decodeDailyRecords(bytes, &error);
    if (!records) {
        fuzz::check(!error.isEmpty(), "a refused file says why");
        return 0;
    }
    const QByteArray encoded = encodeDailyRecords(*records);
    const std::optional<DailyRecordMap> again = decodeDailyRecords(encoded);
    fuzz::check(again.has_value(), "an encoded file decodes");
    fuzz::check(*again == *records, "decode -> encode -> decode gives the same records");
    fuzz::check(encodeDailyRecords(*again) == encoded, "encoding is stable");
    return 0;
}
