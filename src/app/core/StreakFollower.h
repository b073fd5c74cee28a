#pragma once

#include "runtime/Job.h"

#include <QDate>
#include <QObject>
#include <QPointer>

#include <functional>

namespace stirwell {

class BreakScheduler;
class Runtime;

// Keeps a shown streak in step with the records: the streak is read again
// after every outcome the engine records (completion, skip, bypass, snooze,
// natural break) and when the habit day changes (midnight UTC, noticed
// within a minute, also after the machine slept through it).
class StreakFollower : public QObject {
    Q_OBJECT
public:
    // `show` receives the streak in days, at once and after each change of
    // what it may be. `runtime` must outlive this object.
    StreakFollower(Runtime &runtime, BreakScheduler &scheduler, std::function<void(int days)> show,
                   QObject *parent = nullptr);

    void refresh();

private:
    [[nodiscard]] QDate habitDay() const;

    Runtime &m_runtime;
    QPointer<BreakScheduler> m_scheduler;
    std::function<void(int)> m_show;
    QDate m_shownDay;
    Job m_dayCheck;
};

} // namespace stirwell
