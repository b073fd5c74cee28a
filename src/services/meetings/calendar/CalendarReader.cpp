/*
 * Opens the calendar stores the settings name, asks them for access, and answers interval
 * questions from one cached fetch around now. ensureAccess runs first on every question: it
 * rebuilds the sources whenever the settings differ from those last built for, then asks each
 * refusing store again once a minute has passed since the last request. eventsBetween reuses the
 * cache when it is under a minute old and covers the interval, otherwise it fetches a widened
 * window; readBetween always goes to the stores and leaves the cache alone.
 */
#include "services/meetings/calendar/CalendarReader.h"

#include <algorithm>

namespace stirwell {

CalendarReader::CalendarReader(CalendarStoreFactory &factory)
    : m_factory(factory)
{
}

CalendarReader::~CalendarReader() = default;

void CalendarReader::buildSources(const CalendarSettings &settings)
{
    // The chosen calendars changed (or this is the first question): open them
    // anew and forget what the old ones said.
    m_sources.clear();
    // Clearing the request time and the cache lets the new stores be asked and fetched at once,
    // instead of waiting out the minute left over from the old ones.
    m_lastAccessRequest.reset();
    m_cachedAt.reset();
    m_cached.clear();
    m_builtFor = settings;
    if (settings.readSystemStore) {
        if (auto store = m_factory.createSystemStore())
            m_sources.push_back({QStringLiteral("system"), std::move(store), false});
    }
    for (const QString &path : settings.filePaths) {
        if (auto store = m_factory.createFileStore(path))
            m_sources.push_back({path, std::move(store), false});
    }
}

bool CalendarReader::ensureAccess(const CalendarSettings &settings, const CalendarClock &clock)
{
    if (!settings.onboardingCompleted)
        return false;
    // m_builtFor is empty before the first question, so this also builds the sources the first
    // time.
    if (m_builtFor != settings)
        buildSources(settings);
    const bool allGranted =
        std::all_of(m_sources.begin(), m_sources.end(), [](const Source &source) { return source.granted; });
    if (!allGranted && (!m_lastAccessRequest || clock.monotonic - *m_lastAccessRequest >= kRefreshInterval)) {
        m_lastAccessRequest = clock.monotonic;
        bool newlyGranted = false;
        for (Source &source : m_sources) {
            if (!source.granted && source.store->requestAccess()) {
                source.granted = true;
                newlyGranted = true;
            }
        }
        // A store granted just now has not been fetched from yet, so dropping the cache time
        // forces the next eventsBetween to fetch from all granted stores.
        if (newlyGranted)
            m_cachedAt.reset();
    }
    // Sticky: once true it stays true, even after a settings change rebuilds sources that are not
    // yet granted.
    m_hasAccess = m_hasAccess ||
                  std::any_of(m_sources.begin(), m_sources.end(), [](const Source &source) { return source.granted; });
    return m_hasAccess;
}

QList<CalendarEvent> CalendarReader::eventsBetween(const CalendarSettings &settings, const CalendarClock &clock,
                                                   double start, double end)
{
    if (!ensureAccess(settings, clock))
        return {};
    const bool fresh = m_cachedAt && clock.monotonic - *m_cachedAt < kRefreshInterval && start >= m_cachedFrom &&
                       end <= m_cachedTo;
    if (!fresh) {
        // The fetch is widened to cover the window around now. For example, asking [940, 1060] at
        // now = 1000 fetches [880, 8200], so later questions inside that window in the next minute
        // are answered from the cache.
        m_cachedFrom = std::min(start, clock.now - kFetchBefore);
        m_cachedTo = std::max(end, clock.now + kFetchAfter);
        m_cached.clear();
        for (Source &source : m_sources) {
            if (source.granted)
                m_cached += source.store->eventsBetween(m_cachedFrom, m_cachedTo, clock.zone);
        }
        m_cachedAt = clock.monotonic;
        ++m_fetchCount;
    }
    QList<CalendarEvent> overlapping;
    for (const CalendarEvent &event : std::as_const(m_cached)) {
        // Closed bounds: an event that ends exactly at start, or begins exactly at end, still
        // counts as overlapping.
        if (event.start <= end && event.end >= start)
            overlapping.append(event);
    }
    return overlapping;
}

QList<CalendarEvent> CalendarReader::readBetween(const CalendarSettings &settings, const CalendarClock &clock,
                                                 double start, double end)
{
    QList<CalendarEvent> events;
    if (!ensureAccess(settings, clock))
        return events;
    for (Source &source : m_sources) {
        if (source.granted)
            events += source.store->eventsBetween(start, end, clock.zone);
    }
    return events;
}

QList<CalendarSourceStatus> CalendarReader::sources() const
{
    QList<CalendarSourceStatus> statuses;
    for (const Source &source : m_sources)
        statuses.append({source.name, source.granted});
    return statuses;
}

} // namespace stirwell
