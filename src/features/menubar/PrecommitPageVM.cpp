/*
 * Backs the commitment page by forwarding the engine's change signal, keeping the mode the user
 * has picked and turning the engine's committed mode and lock hours into text. The constructor
 * wires the forwarding, then calls load to seed the selection from today's commitment. select
 * changes only the local choice, and startMyDay hands it to the engine unless the lock is still in
 * force.
 */
#include "features/menubar/PrecommitPageVM.h"

#include "features/menubar/MenuBarEngine.h"
#include "features/menubar/MenuBarVM.h"

#include <QVariantMap>

namespace stirwell {

PrecommitPageVM::PrecommitPageVM(MenuBarEngine &engine, LocalCalendar calendar, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_calendar(std::move(calendar))
{
    connect(&engine, &MenuBarEngine::changed, this, &PrecommitPageVM::changed);
    load();
}

QString PrecommitPageVM::lockHourText(int hour)
{
    // Hours 13 to 23 are written here, so 18 gives "6 PM". Every other hour goes to
    // MenuBarVM::formatHour.
    if (hour >= 13 && hour <= 23)
        return QStringLiteral("%1 PM").arg(hour - 12);
    return MenuBarVM::formatHour(hour);
}

bool PrecommitPageVM::locked() const
{
    const std::optional<int> until = m_engine.committedLockUntilHour();
    // Locked only while a commitment with a lock hour exists and the local hour is below that
    // hour. With a lock of 18, 17:59 is locked and 18:00 is not.
    return m_engine.committedToday() && until && m_calendar.hourOfDay(m_engine.now()) < *until;
}

QVariantList PrecommitPageVM::modes() const
{
    QVariantList list;
    for (CommitmentMode mode : {CommitmentMode::gentle, CommitmentMode::normal, CommitmentMode::warrior})
        list.append(QVariantMap{{QStringLiteral("mode"), rawValue(mode)},
                                {QStringLiteral("title"), label(mode)},
                                {QStringLiteral("icon"), icon(mode)},
                                {QStringLiteral("description"), onboardingDescription(mode)},
                                {QStringLiteral("selected"), mode == m_selected}});
    return list;
}

QString PrecommitPageVM::locksInLine() const
{
    return QStringLiteral("Locks in until ") + lockHourText(m_engine.lockUntilHourPreference());
}

QString PrecommitPageVM::committedTitle() const
{
    return QStringLiteral("Committed to ") + label(m_engine.commitmentMode());
}

QString PrecommitPageVM::committedDescription() const { return description(m_engine.commitmentMode()); }

QString PrecommitPageVM::lockedUntilLine() const
{
    const std::optional<int> until = m_engine.committedLockUntilHour();
    // Empty when today's commitment carries no lock hour.
    return until ? QStringLiteral("Locked until ") + lockHourText(*until) : QString();
}

void PrecommitPageVM::load()
{
    m_selected = m_engine.committedToday() ? m_engine.commitmentMode() : CommitmentMode::normal;
    emit changed();
}

void PrecommitPageVM::select(const QString &mode)
{
    const std::optional<CommitmentMode> chosen = fromRawValue<CommitmentMode>(mode);
    // An unknown raw text, or the mode already chosen, changes nothing and emits no signal.
    if (!chosen || *chosen == m_selected)
        return;
    m_selected = *chosen;
    emit changed();
}

void PrecommitPageVM::startMyDay()
{
    // While locked the day cannot be recommitted, so the call does nothing.
    if (locked())
        return;
    m_engine.commit(m_selected);
}

} // namespace stirwell
