#pragma once

#include "services/meetings/calendar/CalendarEvent.h"
#include "services/meetings/calendar/CalendarStore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <memory>
#include <optional>
#include <vector>

namespace stirwell {

// Which calendars are read, as the preferences say at the moment of a
// question.
struct CalendarSettings {
    bool onboardingCompleted = false;
    bool readSystemStore = true;
    QStringList filePaths;

    friend bool operator==(const CalendarSettings &, const CalendarSettings &) = default;
};

// The moment of a question, read by the asker: the reader itself never reads
// a clock.
struct CalendarClock {
    double now = 0;       // seconds since the Unix epoch
    double monotonic = 0; // seconds, for ages
    QTimeZone zone;       // the user's zone: floating times and all-day dates
};

// One calendar the reader opened, for diagnostics.
struct CalendarSourceStatus {
    // "system" for the desktop's calendar store, else the file or folder path.
    QString name;
    bool granted = false;

    friend bool operator==(const CalendarSourceStatus &, const CalendarSourceStatus &) = default;
};

// The calendar stores and what was last fetched from them. Not thread-safe:
// the calendar service runs every call on its one worker thread, so the
// stores (which may block on files and D-Bus) only ever see that thread.
//
// No store is made or asked before onboarding is complete. A store that
// refuses is asked again at most once a minute; one that fails gives nothing
// and never keeps the others from answering. The events around now are
// fetched at most once a minute and kept in between.
class CalendarReader {
public:
    // How long fetched events answer questions before they are fetched anew,
    // and how long a store that refused is left alone before it is asked again.
    static constexpr double kRefreshInterval = 60;
    // What one fetch covers around now: the current event (±60 s) and the
    // next meeting within the detector's half hour, with room for the minute
    // the fetch is reused.
    static constexpr double kFetchBefore = 120;
    static constexpr double kFetchAfter = 2 * 3600;

    explicit CalendarReader(CalendarStoreFactory &factory);
    ~CalendarReader();
    CalendarReader(const CalendarReader &) = delete;
    CalendarReader &operator=(const CalendarReader &) = delete;

    // The events overlapping [start, end], in store order (the stores in
    // settings order), from what was fetched within the last minute when that
    // covers the interval, else fetched now. Nothing without access.
    [[nodiscard]] QList<CalendarEvent> eventsBetween(const CalendarSettings &settings, const CalendarClock &clock,
                                                     double start, double end);
    // Like eventsBetween, but always read from the stores and never kept.
    [[nodiscard]] QList<CalendarEvent> readBetween(const CalendarSettings &settings, const CalendarClock &clock,
                                                   double start, double end);

    // True once any store has been granted in this run; never false again.
    [[nodiscard]] bool hasAccess() const { return m_hasAccess; }
    // The calendars opened for the current settings.
    [[nodiscard]] QList<CalendarSourceStatus> sources() const;
    // What the last fetch kept, and the interval it covers.
    [[nodiscard]] const QList<CalendarEvent> &cachedEvents() const { return m_cached; }
    [[nodiscard]] double cachedFrom() const { return m_cachedFrom; }
    [[nodiscard]] double cachedTo() const { return m_cachedTo; }
    // Counts fetches, so that a caller can tell whether one happened.
    [[nodiscard]] quint64 fetchCount() const { return m_fetchCount; }

private:
    struct Source {
        QString name;
        std::unique_ptr<CalendarStore> store;
        bool granted = false;
    };

    [[nodiscard]] bool ensureAccess(const CalendarSettings &settings, const CalendarClock &clock);
    void buildSources(const CalendarSettings &settings);

    CalendarStoreFactory &m_factory;
    std::optional<CalendarSettings> m_builtFor;
    std::vector<Source> m_sources;
    bool m_hasAccess = false;
    std::optional<double> m_lastAccessRequest; // monotonic

    // Events overlapping [m_cachedFrom, m_cachedTo], fetched at m_cachedAt.
    std::optional<double> m_cachedAt; // monotonic
    double m_cachedFrom = 0;
    double m_cachedTo = 0;
    QList<CalendarEvent> m_cached;
    quint64 m_fetchCount = 0;
};

} // namespace stirwell
