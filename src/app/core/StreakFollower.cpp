#include "app/core/StreakFollower.h"

#include "runtime/Runtime.h"
#include "services/engine/BreakScheduler.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace stirwell {

namespace {
// How often the habit day is compared: a date computation, nothing read.
constexpr double kDayCheckInterval = 60;
} // namespace

StreakFollower::StreakFollower(Runtime &runtime, BreakScheduler &scheduler, std::function<void(int)> show,
                               QObject *parent)
    : QObject(parent)
    , m_runtime(runtime)
    , m_scheduler(&scheduler)
    , m_show(std::move(show))
{
    connect(&scheduler, &BreakScheduler::outcomeRecorded, this, &StreakFollower::refresh);
    // Timers stand still while the machine sleeps: a fixed wake-up at
    // midnight would come late after a night asleep, a regular look does not.
    m_dayCheck = m_runtime.every(kDayCheckInterval, [this] {
        if (habitDay() != m_shownDay)
            refresh();
    });
    refresh();
}

QDate StreakFollower::habitDay() const
{
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(m_runtime.now() * 1000.0)), QTimeZone::utc())
        .date();
}

void StreakFollower::refresh()
{
    m_shownDay = habitDay();
    BreakScheduler *scheduler = m_scheduler.data();
    if (scheduler && m_show)
        m_show(scheduler->getStreakDays());
}

} // namespace stirwell
