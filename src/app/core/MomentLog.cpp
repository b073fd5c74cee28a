/*
 * Prints diagnostic lines on standard output only when enabled, each stamped with the stopwatch's
 * elapsed real milliseconds plus the setOrigin offset, to one decimal.
 */
#include "app/core/MomentLog.h"

#include <QTextStream>

namespace stirwell {

void MomentLog::print(const QString &text) const
{
    if (!m_enabled)
        return;
    const double ms = m_clock.elapsedMilliseconds() + m_offset;
    QTextStream(stdout) << text << " [t=" << QString::number(ms, 'f', 1) << " ms]" << Qt::endl;
}

void MomentLog::printOrigin() const
{
    if (!m_enabled)
        return;
    QTextStream(stdout) << "moments count from monotonic " << origin() << " ms" << Qt::endl;
}

} // namespace stirwell
