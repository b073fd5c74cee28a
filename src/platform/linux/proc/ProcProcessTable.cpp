/*
 * Lists processes from /proc and caches each one's details, keyed by pid and by the inode of its
 * /proc entry, so that repeated listings read little. processes() limits scan() to once a second.
 * scan() reuses a cached entry unless the process is new, a periodic reread is due, or its name is
 * one of the configured command-line or written-file names. It then rebuilds m_known from what it
 * saw, which drops processes that exited. readSandboxIds and writtenFileSuffixes fill in the
 * sandbox and recording fields.
 */
#include "platform/linux/proc/ProcProcessTable.h"

#include "platform/linux/proc/ProcFs.h"
#include "runtime/Runtime.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <unistd.h>

namespace stirwell {

namespace {
constexpr double kShareListingSeconds = 1.0;

// comm ends with a newline, which trimming removes.
QString trimmedLine(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes).trimmed();
}
} // namespace

// If /proc cannot be opened, every scan yields an empty list.
ProcProcessTable::ProcProcessTable(const Runtime &runtime, const QString &procRoot)
    : m_runtime(runtime)
    , m_procFd(::open(procRoot.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

ProcProcessTable::~ProcProcessTable()
{
    if (m_procFd >= 0)
        ::close(m_procFd);
}

void ProcProcessTable::setCommandLineNames(const QStringList &names)
{
    // Names add to those of earlier calls; none is ever removed.
    for (const QString &name : names)
        m_commandLineNames.insert(name);
}

void ProcProcessTable::setWrittenFileNames(const QStringList &names)
{
    for (const QString &name : names)
        m_writtenFileNames.insert(name);
}

QStringList ProcProcessTable::writtenFileSuffixes(const char *name) const
{
    QStringList suffixes;
    char path[64];
    std::snprintf(path, sizeof path, "%s/fd", name);
    const int fdDir = ::openat(m_procFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0)
        return suffixes;
    std::snprintf(path, sizeof path, "%s/fdinfo", name);
    // Without fdinfo no file can be confirmed as written, so the result stays empty.
    const int infoDir = ::openat(m_procFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    procfs::forEachPid(fdDir, [&](qint64, const char *fdName) {
        const QByteArray target = procfs::readLink(fdDir, fdName);
        // Files only: sockets, pipes and anonymous inodes have no path, and
        // devices, /proc and /sys are no recordings.
        if (!target.startsWith('/') || target.startsWith("/dev/") || target.startsWith("/proc/")
            || target.startsWith("/sys/") || target.endsWith(" (deleted)"))
            return;
        const qsizetype slash = target.lastIndexOf('/');
        const qsizetype dot = target.lastIndexOf('.');
        // Needs a dot after the first character of the base name, not at its end, and a suffix of
        // at most seven characters. Example: "/home/u/rec.mkv" has size 15 and dot 11, giving
        // "mkv"; "/home/u/.config" and names without a dot are skipped.
        if (dot <= slash + 1 || dot == target.size() - 1 || target.size() - dot > 8)
            return;
        const QString suffix = QString::fromLocal8Bit(target.mid(dot + 1)).toLower();
        // A suffix already found is not checked again, which saves one fdinfo read per duplicate.
        if (suffixes.contains(suffix) || infoDir < 0)
            return;
        // "flags:	<octal>": the access mode is in the two lowest bits.
        const QByteArray info = procfs::readSmallFile(infoDir, fdName, 256);
        const qsizetype at = info.indexOf("flags:");
        if (at < 0)
            return;
        bool ok = false;
        const uint flags = info.mid(at + 6, info.indexOf('\n', at) - at - 6).trimmed().toUInt(&ok, 8);
        // Example: flags 0100001 (octal) masked with O_ACCMODE gives 1, which is O_WRONLY, so the
        // suffix counts; 0100000 gives 0, which is read-only, so it does not.
        if (ok && (flags & O_ACCMODE) != O_RDONLY)
            suffixes << suffix;
    });
    if (infoDir >= 0)
        ::close(infoDir);
    ::close(fdDir);
    return suffixes;
}

const std::vector<ProcessInfo> &ProcProcessTable::processes()
{
    const double now = m_runtime.monotonic();
    // m_lastScan starts far in the past, so the first call scans; a clock reading earlier than the
    // last scan also forces a scan.
    if (now - m_lastScan >= kShareListingSeconds || now < m_lastScan) {
        m_lastScan = now;
        scan();
    }
    return m_list;
}

void ProcProcessTable::readSandboxIds(const QByteArray &cgroup, ProcessInfo &info)
{
    // Example: ".../app-flatpak-org.example.App-4711.scope" gives "org.example.App"; the greedy
    // capture stops before the last dash that is followed by digits.
    static const QRegularExpression flatpak(QStringLiteral("/app-flatpak-(.+)-[0-9]+\\.scope$"));
    // Example: ".../snap.foo.bar-1.scope" gives "foo".
    static const QRegularExpression snap(QStringLiteral("/snap\\.([^./]+)\\.[^/]+\\.scope$"));
    // Each line is "hierarchy:controllers:path". Only the path after the last colon is matched,
    // and the first line that matches either pattern wins.
    for (const QByteArray &line : cgroup.split('\n')) {
        const QString path = QString::fromUtf8(line.mid(line.lastIndexOf(':') + 1));
        if (const auto m = flatpak.match(path); m.hasMatch()) {
            info.flatpakId = m.captured(1);
            return;
        }
        if (const auto m = snap.match(path); m.hasMatch()) {
            info.snapName = m.captured(1);
            return;
        }
    }
}

void ProcProcessTable::scan()
{
    m_list.clear();
    if (m_procFd < 0)
        return;
    const double now = m_runtime.monotonic();
    // Uses the same clock guard as processes(); m_lastReread starting at -1e9 makes the first scan
    // a full reread.
    const bool reread = now - m_lastReread >= kRereadSeconds || now < m_lastReread;
    if (reread)
        m_lastReread = now;
    QHash<qint64, Known> seen;
    seen.reserve(m_known.size());
    char path[64];
    // The inode of the entry tells a reused pid apart from the process cached under that pid.
    procfs::forEachPidEntry(m_procFd, [&](qint64 pid, const char *name, quint64 inode) {
        const auto known = m_known.constFind(pid);
        const bool sameProcess = known != m_known.cend() && known->inode == inode;
        // Fast path: nothing is read for a known process unless a reread is due or its name needs
        // reads at every listing.
        if (sameProcess && !reread && !m_commandLineNames.contains(known->info.name)
            && !m_writtenFileNames.contains(known->info.name)) {
            seen.insert(pid, *known);
            m_list.push_back(known->info);
            return;
        }
        std::snprintf(path, sizeof path, "%s/comm", name);
        const QString comm = trimmedLine(procfs::readSmallFile(m_procFd, path, 64));
        // Leaving this pid out of seen also drops it from the cache.
        if (comm.isEmpty())
            return; // gone meanwhile, or a kernel oddity
        ProcessInfo info;
        // A reread of an unchanged process costs only its comm. A changed name, as after an exec,
        // re-reads exe and cgroup.
        if (sameProcess && known->info.name == comm) {
            info = known->info;
        } else {
            info.pid = pid;
            info.name = comm;
            std::snprintf(path, sizeof path, "%s/exe", name);
            const QByteArray exe = procfs::readLink(m_procFd, path);
            // Only the base name of the exe link is kept; an unreadable link gives an empty name.
            info.executableName = QString::fromLocal8Bit(exe.mid(exe.lastIndexOf('/') + 1));
            std::snprintf(path, sizeof path, "%s/cgroup", name);
            readSandboxIds(procfs::readSmallFile(m_procFd, path), info);
        }
        if (m_commandLineNames.contains(comm)) {
            // The few tools whose arguments tell what they do (screen
            // recorders) are read in full at every listing.
            std::snprintf(path, sizeof path, "%s/cmdline", name);
            // Reads at most 16384 bytes. Arguments are NUL-separated, and empty pieces, such as
            // the one after the trailing NUL, are dropped.
            const QByteArray cmdline = procfs::readSmallFile(m_procFd, path, 16384);
            info.arguments.clear();
            for (const QByteArray &argument : cmdline.split('\0'))
                if (!argument.isEmpty())
                    info.arguments << QString::fromLocal8Bit(argument);
        }
        if (m_writtenFileNames.contains(comm)) {
            // Recorders: whether they write a recording now, at every listing.
            info.writtenFileSuffixes = writtenFileSuffixes(name);
        }
        seen.insert(pid, Known{inode, info});
        m_list.push_back(info);
    });
    // Pids missing from this listing fall out of the cache.
    m_known = std::move(seen);
}

} // namespace stirwell
