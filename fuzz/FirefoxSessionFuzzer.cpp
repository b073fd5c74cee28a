// Firefox's compressed session store: the LZ4 container, then the session
// JSON. Whatever inflates compresses and inflates back to the same bytes.
#include "FuzzCheck.h"

#include "platform/linux/browsers/FirefoxSessionStore.h"
#include "platform/linux/browsers/MozLz4.h"
#include "services/meetings/browser/BrowserMeetingTabMonitor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace stirwell;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const SessionAddressPredicate isMeeting = [](QStringView address) {
        return BrowserMeetingTabMonitor::isMeetingURL(address);
    };
    const SessionSummary summary = FirefoxSessionStore::summarise(bytes, isMeeting);
    fuzz::check(summary.outcome == SessionSummary::Outcome::Ok || !(summary.activeTabMatches || summary.anyTabMatches),
                "only a readable session reports a match");
    fuzz::check(!summary.activeTabMatches || summary.anyTabMatches, "an active match is a match");

    if (const std::optional<QByteArray> json = MozLz4::decompress(bytes)) {
        fuzz::check(json->size() <= MozLz4::kMaxDecompressedSize, "inflation stays under the cap");
        const std::optional<QByteArray> again = MozLz4::decompress(MozLz4::compress(*json));
        fuzz::check(again && *again == *json, "decompress -> compress -> decompress gives the same bytes");
    }
    // The session JSON on its own, as the fuzzer found it.
    (void)FirefoxSessionStore::summariseJson(bytes, isMeeting);
    return 0;
}
