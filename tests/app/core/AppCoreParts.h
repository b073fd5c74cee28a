#pragma once

#include "services/engine/EngineFakes.h"

#include "runtime/virtual/VirtualRuntime.h"
#include "services/engine/BreakScheduler.h"
#include "services/engine/CircadianEngine.h"
#include "services/habits/HabitServices.h"
#include "services/storage/PreferencesStore.h"
#include "services/system/IdleDetector.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <algorithm>

namespace stirwell::test {

// The break engine as the application builds it, on virtual time: the real
// habit services over a temporary data directory and an in-memory
// preferences store, with recording stand-ins for sounds, notifications,
// the dashboard and analytics. The user keeps typing. Local time is
// Europe/Berlin; the clock starts on `day` at `hour`.
class AppCoreParts {
public:
    static inline const LocalCalendar kBerlin = LocalCalendar::fromIanaName(QStringLiteral("Europe/Berlin"));

    explicit AppCoreParts(int hour = 9, int minute = 0, QDate day = QDate(2025, 3, 10))
        : runtime(kBerlin.moment(day, hour, minute), kBerlin)
        , habits(runtime, preferences, directory.path(), [](int) { return 0; })
        , idleDetector(runtime, [] { return 0.0; })
        , circadian(runtime)
        , scheduler(runtime, idleDetector, habits.snoozeBudget(), habits.skipFriction(), habits.streakTracker(),
                    sounds, circadian, dashboard, notifications, analytics, nullptr)
    {
    }

    // Runs virtual time forward by `seconds`, delivering queued signals after
    // every step, as the application's event loop would.
    void advance(double seconds)
    {
        const double target = runtime.now() + seconds;
        QCoreApplication::sendPostedEvents();
        while (runtime.now() < target) {
            double step = target - runtime.now();
            if (const auto due = runtime.nextDueIn(); due && *due < step)
                step = std::max(0.0, *due);
            runtime.advance(step);
            QCoreApplication::sendPostedEvents();
        }
    }

    // Runs until the scheduler enters `state` (at most `limit` seconds).
    bool advanceUntil(BreakState state, double limit = 4 * 3600)
    {
        const double end = runtime.now() + limit;
        while (scheduler.state() != state && runtime.now() < end)
            advance(std::min(0.5, end - runtime.now()));
        return scheduler.state() == state;
    }

    QTemporaryDir directory;
    VirtualRuntime runtime;
    PreferencesStore preferences;
    HabitServices habits;
    IdleDetector idleDetector;
    RecordingSounds sounds;
    CircadianEngine circadian;
    RecordingDashboard dashboard;
    RecordingNotifications notifications;
    RecordingAnalytics analytics;
    BreakScheduler scheduler;
};

} // namespace stirwell::test
