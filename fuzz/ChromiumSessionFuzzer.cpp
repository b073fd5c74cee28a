// Chromium's session command files (SNSS).
#include "FuzzCheck.h"

#include "platform/linux/browsers/ChromiumSessionFile.h"
#include "services/meetings/browser/BrowserMeetingTabMonitor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace stirwell;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const SessionSummary summary = ChromiumSessionFile::summarise(bytes, [](QStringView address) {
        return BrowserMeetingTabMonitor::isMeetingURL(address);
    });
    fuzz::check(summary.outcome == SessionSummary::Outcome::Ok || !(summary.activeTabMatches || summary.anyTabMatches),
                "only a readable session reports a match");
    return 0;
}
