#pragma once

#include "models/CommitmentMode.h"
#include "runtime/LocalCalendar.h"

#include <QObject>
#include <QString>
#include <QVariantList>

namespace stirwell {

class MenuBarEngine;

// The popover's commitment page: the day's mode chosen and committed
// through the engine, or today's commitment shown while it is locked.
//
// Selection (shown unless today's commitment is locked): the three modes,
// "Locks in until …" for the hour a new commitment locks until, "Start my
// day" and "Cancel". Locked: "Committed to …", the mode's description and
// "Locked until …". After the lock hour the selection shows again with the
// committed mode chosen.
class PrecommitPageVM : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(QString selectedMode READ selectedMode NOTIFY changed)
    Q_PROPERTY(QVariantList modes READ modes NOTIFY changed)
    Q_PROPERTY(QString locksInLine READ locksInLine NOTIFY changed)
    Q_PROPERTY(QString committedTitle READ committedTitle NOTIFY changed)
    Q_PROPERTY(QString committedDescription READ committedDescription NOTIFY changed)
    Q_PROPERTY(QString lockedUntilLine READ lockedUntilLine NOTIFY changed)

public:
    // `engine` outlives this object; local hours are read in `calendar`.
    explicit PrecommitPageVM(MenuBarEngine &engine, LocalCalendar calendar = LocalCalendar(),
                             QObject *parent = nullptr);

    // "6 PM" for 18; hours below 13 as "9 AM", 12 as "12 PM".
    [[nodiscard]] static QString lockHourText(int hour);

    [[nodiscard]] bool locked() const;
    [[nodiscard]] QString selectedMode() const { return rawValue(m_selected); }
    // Maps with "mode", "title", "icon", "description" and "selected".
    [[nodiscard]] QVariantList modes() const;
    [[nodiscard]] QString locksInLine() const;
    [[nodiscard]] QString committedTitle() const;
    [[nodiscard]] QString committedDescription() const;
    [[nodiscard]] QString lockedUntilLine() const;

    // Reads today's commitment again (the page was shown): its mode is chosen.
    Q_INVOKABLE void load();
    Q_INVOKABLE void select(const QString &mode);
    // "Start my day": the engine commits, configures and starts the day.
    Q_INVOKABLE void startMyDay();

signals:
    void changed();

private:
    MenuBarEngine &m_engine;
    LocalCalendar m_calendar;
    CommitmentMode m_selected = CommitmentMode::normal;
};

} // namespace stirwell
