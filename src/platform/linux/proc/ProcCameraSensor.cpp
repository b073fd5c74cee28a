/*
 * Tracks which of this user's processes hold a video capture node open, woken by inotify events
 * rather than by polling /proc. The constructor watches the device directory for created and
 * deleted nodes, and watches each video node for opens and closes. readEvents turns those events
 * into a stale flag and a delayed hint. The caller's next probe then runs fullScan over /proc or,
 * when nothing changed, re-checks only the last holders with holdsDevice. m_holders carries the
 * result between probes and feeds users.
 */
#include "platform/linux/proc/ProcCameraSensor.h"

#include "platform/linux/proc/ProcFs.h"
#include "runtime/Runtime.h"

#include <QDir>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace stirwell {

namespace {
// Seconds from the relevant inotify events to the change hint.
constexpr double kEventQuietSeconds = 0.3;

// True for "video0" or "video12" but not for "video" or "videoX". name[5] is readable because the
// prefix comparison already matched five characters, so at worst it is the terminating NUL.
bool isVideoNodeName(const char *name)
{
    return std::strncmp(name, "video", 5) == 0 && name[5] >= '0' && name[5] <= '9';
}
} // namespace

ProcCameraSensor::ProcCameraSensor(Runtime &runtime, const QString &deviceRoot, const QString &procRoot,
                                   QObject *parent)
    : QObject(parent)
    , m_runtime(runtime)
    , m_deviceRoot(QDir::cleanPath(deviceRoot))
    , m_devicePrefix(QFile::encodeName(QDir::cleanPath(deviceRoot)) + "/video")
    , m_procFd(::open(QFile::encodeName(procRoot).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    , m_inotifyFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // Without inotify the sensor still answers: probe then scans /proc on every call, and the zero
    // m_deviceNodes never short-circuits to no, because that shortcut needs a valid inotify
    // descriptor.
    if (m_inotifyFd < 0)
        return;
    // Hot-plugged cameras appear and vanish in the device directory.
    if (::inotify_add_watch(m_inotifyFd, QFile::encodeName(m_deviceRoot).constData(), IN_CREATE | IN_DELETE) < 0) {
        ::close(m_inotifyFd);
        m_inotifyFd = -1;
        return;
    }
    // The notifier fires when the nonblocking inotify descriptor has events queued, and readEvents
    // drains them.
    m_notifier = std::make_unique<QSocketNotifier>(m_inotifyFd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ProcCameraSensor::readEvents);
    // The first listing adds a watch for each node present and sets m_deviceNodes.
    watchDevices();
}

ProcCameraSensor::~ProcCameraSensor()
{
    // The notifier is dropped first so that it never watches a descriptor that is already closed.
    m_notifier.reset();
    if (m_inotifyFd >= 0)
        ::close(m_inotifyFd);
    if (m_procFd >= 0)
        ::close(m_procFd);
}

QString ProcCameraSensor::backendName() const
{
    return m_inotifyFd >= 0 ? QStringLiteral("inotify+/proc") : QStringLiteral("/proc");
}

void ProcCameraSensor::setChangeHint(std::function<void()> hint)
{
    m_hint = std::move(hint);
}

void ProcCameraSensor::watchDevices()
{
    QDir dir(m_deviceRoot);
    const QStringList nodes = dir.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    // Existing watches are looked up by node name, so no node is watched twice. Watches of removed
    // nodes are dropped when IN_IGNORED arrives in readEvents, not here.
    QSet<QByteArray> watched(m_deviceWatches.cbegin(), m_deviceWatches.cend());
    // Recounted from scratch on each listing; probe answers no without scanning when this is zero.
    m_deviceNodes = 0;
    for (const QString &node : nodes) {
        const QByteArray name = QFile::encodeName(node);
        if (!isVideoNodeName(name.constData()))
            continue;
        ++m_deviceNodes;
        if (watched.contains(name))
            continue;
        const int wd = ::inotify_add_watch(m_inotifyFd, QFile::encodeName(dir.filePath(node)).constData(),
                                           IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
        // A node that cannot be watched still counts in m_deviceNodes; its opens are then seen
        // only through full scans.
        if (wd >= 0)
            m_deviceWatches.insert(wd, name);
    }
}

void ProcCameraSensor::readEvents()
{
    alignas(inotify_event) char buffer[4096];
    bool relevant = false;
    bool devicesChanged = false;
    for (;;) {
        // The descriptor is nonblocking, so the loop ends once the queue is empty and read fails.
        const ssize_t n = ::read(m_inotifyFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t offset = 0; offset < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            // Each record is a fixed header followed by event->len bytes of name, so the next
            // record starts right after them.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // IN_IGNORED means the kernel removed a watch, for example because its node was
            // deleted.
            if (event->mask & IN_IGNORED) {
                m_deviceWatches.remove(event->wd);
                continue;
            }
            if (event->mask & (IN_CREATE | IN_DELETE)) {
                // Directory events for names other than videoN neither re-list the nodes nor mark
                // the answer stale.
                if (event->len > 0 && isVideoNodeName(event->name)) {
                    devicesChanged = true;
                    relevant = true;
                }
                continue;
            }
            // Any open or close on a watched node counts.
            relevant = true;
        }
    }
    if (devicesChanged)
        watchDevices();
    if (!relevant)
        return;
    // Makes the next probe run a full scan instead of only re-checking the known holders.
    m_stale = true;
    // A camera application, udev and PipeWire open a node in bursts; answer
    // once the burst is over.
    m_hintJob = m_runtime.after(kEventQuietSeconds, [this] {
        if (m_hint)
            m_hint();
    });
}

SensorReading ProcCameraSensor::probe()
{
    if (m_procFd < 0)
        return SensorReading::unknown;
    // No video node existed at the last listing, so nothing can hold one.
    if (m_inotifyFd >= 0 && m_deviceNodes == 0) {
        m_holders.clear();
        return SensorReading::no;
    }
    const double now = m_runtime.monotonic();
    // now < m_lastFullScan forces a scan if the clock reads earlier than the last scan.
    if (m_stale || m_inotifyFd < 0 || m_fullScans == 0 || now - m_lastFullScan >= kFullScanSeconds
        || now < m_lastFullScan) {
        m_stale = false;
        m_lastFullScan = now;
        fullScan();
    } else {
        // Cheap path: holders that let go drop out. A new holder is found only by a full scan,
        // which an open event or the five-minute interval triggers.
        for (auto it = m_holders.begin(); it != m_holders.end();)
            it = holdsDevice(*it) ? std::next(it) : m_holders.erase(it);
    }
    return m_holders.isEmpty() ? SensorReading::no : SensorReading::yes;
}

void ProcCameraSensor::fullScan()
{
    ++m_fullScans;
    m_holders.clear();
    const uid_t uid = ::getuid();
    procfs::forEachPid(m_procFd, [&](qint64 pid, const char *name) {
        struct stat st {};
        // The owner of /proc/<pid> is the process's user, so processes of other users are skipped
        // unless this one runs as root.
        if (::fstatat(m_procFd, name, &st, 0) != 0 || (uid != 0 && st.st_uid != uid))
            return;
        if (holdsDevice(pid) && !isIgnoredDaemon(pid))
            m_holders.insert(pid);
    });
}

bool ProcCameraSensor::holdsDevice(qint64 pid) const
{
    char path[64];
    std::snprintf(path, sizeof path, "%lld/fd", static_cast<long long>(pid));
    const int fdDir = ::openat(m_procFd, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDir < 0)
        return false;
    bool holds = false;
    procfs::forEachPid(fdDir, [&](qint64, const char *fdName) {
        // Once one link matched, the remaining links are skipped without being read.
        if (holds)
            return;
        const QByteArray target = procfs::readLink(fdDir, fdName);
        // Example: with prefix "/dev/video" (10 bytes) and target "/dev/video2", the name check
        // reads from offset 5, which is "video2" and passes; "/dev/videoX" fails.
        holds = target.startsWith(m_devicePrefix) && target.size() > m_devicePrefix.size()
                && isVideoNodeName(target.constData() + m_devicePrefix.size() - 5);
    });
    ::close(fdDir);
    return holds;
}

bool ProcCameraSensor::isIgnoredDaemon(qint64 pid) const
{
    char path[64];
    std::snprintf(path, sizeof path, "%lld/comm", static_cast<long long>(pid));
    const QByteArray comm = procfs::readSmallFile(m_procFd, path, 64).trimmed();
    // The kernel cuts comm to 15 characters, so pipewire-media-session shows up as
    // "pipewire-media-".
    return comm == "pipewire" || comm == "wireplumber" || comm == "pipewire-media-session"
           || comm == "pipewire-media-";
}

std::vector<DeviceUser> ProcCameraSensor::users() const
{
    std::vector<DeviceUser> users;
    // Only pids are known here, so the executable name stays empty.
    for (const qint64 pid : m_holders)
        users.push_back(DeviceUser{pid, {}});
    return users;
}

} // namespace stirwell
