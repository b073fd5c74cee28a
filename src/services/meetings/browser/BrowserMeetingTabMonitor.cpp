/*
 * Finds a browser tab that shows a meeting page. `detectActiveMeetingURL` picks which browsers to
 * ask: the frontmost browser, or else the sustained host and the running browsers. It asks the tab
 * source of each for a tab whose address matches the meeting URL patterns and returns the first
 * hit with that browser's id. A browser whose tabs proved unreadable is remembered and skipped
 * until `resetPermissionCache`. The browser table and the compiled patterns are built once as
 * function-local statics.
 */
#include "services/meetings/browser/BrowserMeetingTabMonitor.h"

namespace stirwell {

namespace {

QList<QRegularExpression> compilePatterns()
{
    // Each anchors itself at the scheme; the host is a literal so that a
    // look-alike host elsewhere in an address never matches.
    static const char *const sources[] = {
        R"(^https?://teams\.microsoft\.com/(light-meetings|_#/l/meetup-join|v2/|meet/|dl/launcher))",
        R"(^https?://teams\.live\.com/meet/)",
        R"(^https?://meet\.google\.com/[a-z]{3,4}-[a-z]{3,4}-[a-z]{3,4})",
        R"(^https?://[a-z0-9.-]+\.zoom\.us/wc/)",
        R"(^https?://app\.zoom\.us/wc/)",
        R"(^https?://[a-z0-9.-]+\.webex\.com/(meet|join|webappng/sites))",
        R"(^https?://whereby\.com/[^/?#]+$)",
        R"(^https?://app\.around\.co/[A-Za-z0-9]+)",
        R"(^https?://app\.slack\.com/client/.+/huddle)",
    };
    QList<QRegularExpression> patterns;
    for (const char *source : sources) {
        // Matching is case-insensitive. An invalid pattern is dropped instead of failing the rest,
        // and `optimize` compiles each pattern up front. Patterns are anchored at `^`, and one
        // ends with `$`, so for that one any further path, query or fragment fails.
        QRegularExpression pattern(QString::fromLatin1(source), QRegularExpression::CaseInsensitiveOption);
        if (pattern.isValid()) {
            pattern.optimize();
            patterns.append(pattern);
        }
    }
    return patterns;
}

QString normalisedApplicationId(QString applicationId)
{
    // Example: " Firefox.desktop " becomes "firefox"; the chop of 8 removes exactly ".desktop".
    applicationId = applicationId.trimmed().toLower();
    if (applicationId.endsWith(QLatin1String(".desktop")))
        applicationId.chop(8);
    return applicationId;
}

} // namespace

BrowserMeetingTabMonitor::BrowserMeetingTabMonitor(BrowserTabSource &source,
                                                   FrontmostApplicationProvider frontmostApplicationProvider,
                                                   RunningBrowsersProvider runningBrowsersProvider)
    : m_source(source)
    , m_frontmostApplicationProvider(std::move(frontmostApplicationProvider))
    , m_runningBrowsersProvider(std::move(runningBrowsersProvider))
{
}

const QList<Browser> &BrowserMeetingTabMonitor::browsers()
{
    using F = BrowserFamily;
    // Each entry holds an id, a display name, a family and the application ids it can appear
    // under. The ids are kept lower-case because lookups compare against a lower-cased id. This
    // list order is the order in which running browsers are tried.
    static const QList<Browser> list = {
        {QStringLiteral("firefox"), QStringLiteral("Firefox"), F::Firefox,
         {QStringLiteral("firefox"), QStringLiteral("firefox-esr"), QStringLiteral("org.mozilla.firefox"),
          QStringLiteral("firefox_firefox")}},
        {QStringLiteral("librewolf"), QStringLiteral("LibreWolf"), F::Firefox,
         {QStringLiteral("librewolf"), QStringLiteral("io.gitlab.librewolf-community")}},
        {QStringLiteral("floorp"), QStringLiteral("Floorp"), F::Firefox,
         {QStringLiteral("floorp"), QStringLiteral("one.ablaze.floorp")}},
        {QStringLiteral("zen"), QStringLiteral("Zen"), F::Firefox,
         {QStringLiteral("zen"), QStringLiteral("zen-alpha"), QStringLiteral("zen-beta"),
          QStringLiteral("app.zen_browser.zen")}},
        {QStringLiteral("google-chrome"), QStringLiteral("Google Chrome"), F::Chromium,
         {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-beta"),
          QStringLiteral("google-chrome-unstable"), QStringLiteral("com.google.chrome")}},
        {QStringLiteral("chromium"), QStringLiteral("Chromium"), F::Chromium,
         {QStringLiteral("chromium"), QStringLiteral("chromium-browser"), QStringLiteral("org.chromium.chromium"),
          QStringLiteral("chromium_chromium")}},
        {QStringLiteral("microsoft-edge"), QStringLiteral("Microsoft Edge"), F::Chromium,
         {QStringLiteral("microsoft-edge"), QStringLiteral("microsoft-edge-beta"),
          QStringLiteral("microsoft-edge-dev"), QStringLiteral("com.microsoft.edge")}},
        {QStringLiteral("brave"), QStringLiteral("Brave"), F::Chromium,
         {QStringLiteral("brave-browser"), QStringLiteral("brave"), QStringLiteral("com.brave.browser"),
          QStringLiteral("brave_brave")}},
        {QStringLiteral("vivaldi"), QStringLiteral("Vivaldi"), F::Chromium,
         {QStringLiteral("vivaldi"), QStringLiteral("vivaldi-stable"), QStringLiteral("com.vivaldi.vivaldi")}},
        {QStringLiteral("opera"), QStringLiteral("Opera"), F::Chromium,
         {QStringLiteral("opera"), QStringLiteral("opera_opera")}},
    };
    return list;
}

const Browser *BrowserMeetingTabMonitor::browserForApplicationId(const QString &applicationId)
{
    // An empty or blank id, which is also what an active-window answer of "no window" yields,
    // matches no browser.
    const QString wanted = normalisedApplicationId(applicationId);
    if (wanted.isEmpty())
        return nullptr;
    for (const Browser &browser : browsers()) {
        if (browser.applicationIds.contains(wanted))
            return &browser;
    }
    return nullptr;
}

const Browser *BrowserMeetingTabMonitor::browserForId(const QString &id)
{
    for (const Browser &browser : browsers()) {
        if (browser.id == id)
            return &browser;
    }
    return nullptr;
}

const QList<QRegularExpression> &BrowserMeetingTabMonitor::meetingURLPatterns()
{
    static const QList<QRegularExpression> patterns = compilePatterns();
    return patterns;
}

bool BrowserMeetingTabMonitor::isMeetingURL(QStringView address)
{
    for (const QRegularExpression &pattern : meetingURLPatterns()) {
        if (pattern.match(address).hasMatch())
            return true;
    }
    return false;
}

std::optional<QString> BrowserMeetingTabMonitor::firstMeetingURL(const QString &text)
{
    // Only whole lines count, because the patterns anchor at the start. Spaces and tabs around a
    // line are stripped, other characters are not, and the first matching line wins.
    const auto lines = QStringView(text).split(u'\n', Qt::SkipEmptyParts);
    for (QStringView line : lines) {
        while (!line.isEmpty() && (line.front() == u' ' || line.front() == u'\t'))
            line = line.mid(1);
        while (!line.isEmpty() && (line.back() == u' ' || line.back() == u'\t'))
            line.chop(1);
        if (!line.isEmpty() && isMeetingURL(line))
            return line.toString();
    }
    return std::nullopt;
}

QList<const Browser *> BrowserMeetingTabMonitor::chooseBrowsers(const std::optional<QString> &sustainHost) const
{
    const std::optional<QString> frontmost =
        m_frontmostApplicationProvider ? m_frontmostApplicationProvider() : std::nullopt;
    // When the frontmost window is a known browser, only that browser is asked.
    if (frontmost) {
        if (const Browser *browser = browserForApplicationId(*frontmost))
            return {browser};
    }
    const Browser *host = sustainHost ? browserForId(*sustainHost) : nullptr;
    // A non-browser window in front with no known host means nothing is asked, so a background
    // meeting tab starts no meeting; it can only sustain one.
    if (frontmost && !host)
        return {};
    // A provider, when given, overrides the tab source's own list of running browsers.
    const QSet<QString> running = m_runningBrowsersProvider ? m_runningBrowsersProvider() : m_source.runningBrowserIds();
    QList<const Browser *> chosen;
    if (host && running.contains(host->id))
        chosen.append(host);
    // With a known frontmost window only the host is kept. When the session cannot tell, the host
    // comes first, followed by every other running browser.
    if (frontmost)
        return chosen;
    for (const Browser &browser : browsers()) {
        if (&browser != host && running.contains(browser.id))
            chosen.append(&browser);
    }
    return chosen;
}

BrowserMeetingResult BrowserMeetingTabMonitor::detectActiveMeetingURL(bool scanAllTabs,
                                                                      const std::optional<QString> &sustainHost)
{
    // All tabs are scanned only when asked; otherwise only the active tab of each browser is read.
    const TabScope scope = scanAllTabs ? TabScope::AllTabs : TabScope::ActiveTab;
    for (const Browser *candidate : chooseBrowsers(sustainHost)) {
        if (m_permissionDeniedBrowserIds.contains(candidate->id))
            continue;
        const TabSearchResult result =
            m_source.findTab(*candidate, scope, [](QStringView address) { return isMeetingURL(address); });
        // Only an unreadable result is remembered. Other non-read statuses move on to the next
        // browser and are tried again on the next pass.
        if (result.status == TabReadStatus::Unreadable) {
            m_permissionDeniedBrowserIds.insert(candidate->id);
            continue;
        }
        if (result.status == TabReadStatus::Read && result.found)
            return {true, candidate->id};
    }
    // The default result is not active, with no host.
    return {};
}

void BrowserMeetingTabMonitor::resetPermissionCache()
{
    m_permissionDeniedBrowserIds.clear();
}

} // namespace stirwell
