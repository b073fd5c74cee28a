/*
 * Reports whether any application records from the default PulseAudio source, using libpulse's
 * threaded main loop. A Connection owns the loop and the context. On the pulse thread, every
 * subscribed event runs a chain of queries: server info, then the default source's index, then all
 * source outputs. The chain ends in finishQuery, which stores the users and publishes an atomic
 * reading. A changed reading is queued to the sensor's thread, where answerChanged calls the hint.
 * probe() only reads the atomic and, while the answer is unknown, reconnects at most once every 30
 * seconds.
 */
#include "platform/linux/pulse/PulseMicSensor.h"

#include "runtime/Runtime.h"

#include <QByteArray>
#include <QPointer>

#include <pulse/pulseaudio.h>

#include <unistd.h>

#include <cstring>
#include <mutex>

namespace stirwell {

namespace {
// The shortest interval between connection attempts while the answer is unknown.
constexpr double kReconnectSeconds = 30;

// Applications whose recording streams are level meters, by application id.
bool isLevelMeterApplication(const char *id)
{
    // Exact, case-sensitive matches; a stream without an application id is never one of these.
    static const char *const ids[] = {"org.PulseAudio.pavucontrol", "org.gnome.VolumeControl",
                                      "org.gnome.Settings", "org.kde.plasma-pa", "org.kde.kmix"};
    if (!id)
        return false;
    for (const char *known : ids)
        if (std::strcmp(known, id) == 0)
            return true;
    return false;
}
} // namespace

// Everything touched on libpulse's thread. The main thread reads `reading`
// only; callbacks post hints to the sensor through a guarded pointer.
struct PulseMicSensor::Connection {
    pa_threaded_mainloop *loop = nullptr;
    pa_context *context = nullptr;
    // Cleared when the sensor is destroyed; it is checked before posting and again when the posted
    // call runs.
    QPointer<PulseMicSensor> owner;
    // The SensorReading is held as an int so both threads can use it without a lock.
    std::atomic<int> reading{static_cast<int>(SensorReading::unknown)};
    // The recording processes behind the last answer; read by the main thread.
    mutable std::mutex usersMutex;
    std::vector<DeviceUser> users;

    // Query state, on the pulse thread only.
    bool querying = false;
    // Coalesces events: while a chain is in flight, further events only set this flag, and
    // finishQuery then starts exactly one more chain. Example: three events during one chain start
    // one more chain, not three.
    bool requeryPending = false;
    QByteArray defaultSource;
    // Resolved afresh in each chain, because source outputs name their source by index.
    uint32_t defaultIndex = PA_INVALID_INDEX;
    bool inUse = false;
    std::vector<DeviceUser> foundUsers;

    ~Connection()
    {
        // A connection whose loop was never created has nothing to tear down.
        if (!loop)
            return;
        // The loop thread is stopped before the context is disconnected and released, so no
        // callback runs during teardown.
        pa_threaded_mainloop_stop(loop);
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_threaded_mainloop_free(loop);
    }

    void publish(SensorReading value)
    {
        // Only a change is posted; repeated equal answers cost one atomic exchange.
        if (reading.exchange(static_cast<int>(value)) == static_cast<int>(value))
            return;
        QPointer<PulseMicSensor> target = owner;
        if (target)
            QMetaObject::invokeMethod(target.data(), [target] {
                if (target)
                    target->answerChanged();
            }, Qt::QueuedConnection);
    }

    // server info → default source → recording streams → publish.
    void query()
    {
        if (querying) {
            requeryPending = true;
            return;
        }
        querying = true;
        requeryPending = false;
        // A null operation means the request could not be sent, and the chain then ends as a
        // failure.
        pa_operation *op = pa_context_get_server_info(context, &Connection::onServerInfo, this);
        if (op)
            pa_operation_unref(op);
        else
            finishQuery(false);
    }

    void finishQuery(bool ok)
    {
        querying = false;
        // On failure, the previous reading and users stay as they were; a pending requery still
        // runs.
        if (ok) {
            {
                const std::lock_guard lock(usersMutex);
                users = inUse ? foundUsers : std::vector<DeviceUser>();
            }
            publish(inUse ? SensorReading::yes : SensorReading::no);
        }
        if (requeryPending)
            query();
    }

    static void onState(pa_context *context, void *userdata)
    {
        auto *self = static_cast<Connection *>(userdata);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            // Subscribing to source outputs, sources, the server (for default source changes) and
            // clients makes any such change rerun the query.
            pa_context_set_subscribe_callback(context, &Connection::onEvent, self);
            const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT
                                                                  | PA_SUBSCRIPTION_MASK_SOURCE
                                                                  | PA_SUBSCRIPTION_MASK_SERVER
                                                                  | PA_SUBSCRIPTION_MASK_CLIENT);
            if (pa_operation *op = pa_context_subscribe(context, mask, nullptr, nullptr))
                pa_operation_unref(op);
            self->query();
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            // Cleared so that an in-flight flag from the dead context cannot swallow later
            // queries. probe then replaces the connection once 30 seconds have passed since the
            // last attempt.
            self->querying = false;
            self->publish(SensorReading::unknown);
            break;
        default:
            break;
        }
    }

    static void onEvent(pa_context *, pa_subscription_event_type_t, uint32_t, void *userdata)
    {
        // The event's kind and index are ignored; every event reruns the whole chain.
        static_cast<Connection *>(userdata)->query();
    }

    static void onServerInfo(pa_context *context, const pa_server_info *info, void *userdata)
    {
        auto *self = static_cast<Connection *>(userdata);
        // Missing server info or a missing default source name leaves the name empty.
        self->defaultSource = info && info->default_source_name ? QByteArray(info->default_source_name) : QByteArray();
        self->defaultIndex = PA_INVALID_INDEX;
        if (self->defaultSource.isEmpty()) {
            self->inUse = false; // no microphone at all
            self->finishQuery(true);
            return;
        }
        pa_operation *op = pa_context_get_source_info_by_name(context, self->defaultSource.constData(),
                                                              &Connection::onSourceInfo, self);
        if (op)
            pa_operation_unref(op);
        else
            self->finishQuery(false);
    }

    static void onSourceInfo(pa_context *context, const pa_source_info *info, int eol, void *userdata)
    {
        auto *self = static_cast<Connection *>(userdata);
        // libpulse calls this once for the matching source with eol 0, then once more with eol
        // positive at the end of the list, or with eol negative on error.
        if (eol == 0 && info) {
            self->defaultIndex = info->index;
            return;
        }
        // An error, or an end without any entry, means there is no default source, so the answer
        // is no.
        if (eol < 0 || self->defaultIndex == PA_INVALID_INDEX) {
            // The default source vanished between the two queries; a change
            // event follows.
            self->inUse = false;
            self->finishQuery(true);
            return;
        }
        self->inUse = false;
        self->foundUsers.clear();
        pa_operation *op = pa_context_get_source_output_info_list(context, &Connection::onSourceOutput, self);
        if (op)
            pa_operation_unref(op);
        else
            self->finishQuery(false);
    }

    static void onSourceOutput(pa_context *, const pa_source_output_info *info, int eol, void *userdata)
    {
        auto *self = static_cast<Connection *>(userdata);
        // At the end of the list, eol > 0 publishes what was found and eol < 0 keeps the previous
        // answer.
        if (eol != 0 || !info) {
            self->finishQuery(eol > 0);
            return;
        }
        // Only uncorked streams on the default source count; paused streams do not.
        if (info->source != self->defaultIndex || info->corked)
            return;
        // Peak detection streams (what volume controls show) are resampled
        // by the "peaks" method.
        if (info->resample_method && std::strcmp(info->resample_method, "peaks") == 0)
            return;
        if (isLevelMeterApplication(pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_ID)))
            return;
        // Our own streams are skipped by comparing the pid property, a decimal string, with our
        // pid.
        if (const char *pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
            pid && QByteArray(pid) == QByteArray::number(static_cast<qint64>(::getpid())))
            return;
        self->inUse = true;
        // A sandboxed client's pid is its sandbox's own: then only the
        // executable's name tells who records.
        DeviceUser user;
        // Either property may be absent, in which case the field keeps its default.
        if (const char *pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID))
            user.pid = QByteArray(pid).toLongLong();
        if (const char *binary = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY))
            user.executableName = QString::fromUtf8(binary);
        self->foundUsers.push_back(user);
    }
};

PulseMicSensor::PulseMicSensor(const Runtime &runtime, QObject *parent)
    : QObject(parent)
    , m_runtime(runtime)
{
    connectToServer();
}

PulseMicSensor::~PulseMicSensor() = default;

void PulseMicSensor::connectToServer()
{
    // Set before any step, so a failed attempt also waits 30 seconds before the next one.
    m_lastAttempt = m_runtime.monotonic();
    // The old connection is torn down first. If any step below fails, m_connection stays empty and
    // probe answers unknown.
    m_connection.reset();
    auto connection = std::make_unique<Connection>();
    connection->owner = this;
    connection->loop = pa_threaded_mainloop_new();
    if (!connection->loop)
        return;
    pa_proplist *props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Stirwell");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "com.stirwell.app");
    connection->context =
        pa_context_new_with_proplist(pa_threaded_mainloop_get_api(connection->loop), "Stirwell", props);
    pa_proplist_free(props);
    if (!connection->context)
        return;
    // Registered before connecting so that the transition to ready is not missed.
    pa_context_set_state_callback(connection->context, &Connection::onState, connection.get());
    // Never start a sound server of our own.
    if (pa_context_connect(connection->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return;
    // From here on, the context is driven by the loop thread.
    if (pa_threaded_mainloop_start(connection->loop) < 0)
        return;
    m_connection = std::move(connection);
}

SensorReading PulseMicSensor::probe()
{
    // Only an atomic read; nothing is queried here.
    const auto reading =
        m_connection ? static_cast<SensorReading>(m_connection->reading.load()) : SensorReading::unknown;
    if (reading == SensorReading::unknown && m_runtime.monotonic() - m_lastAttempt >= kReconnectSeconds) {
        bool connecting = false;
        if (m_connection) {
            // The context belongs to the loop thread, so its state is read under the loop lock.
            pa_threaded_mainloop_lock(m_connection->loop);
            const pa_context_state_t state = pa_context_get_state(m_connection->context);
            pa_threaded_mainloop_unlock(m_connection->loop);
            // A connection that is still connecting, authorizing or setting its name is left to
            // finish instead of being replaced.
            connecting = PA_CONTEXT_IS_GOOD(state) && state != PA_CONTEXT_READY;
        }
        if (!connecting)
            connectToServer();
    }
    return reading;
}

std::vector<DeviceUser> PulseMicSensor::users() const
{
    if (!m_connection)
        return {};
    // users is written on the pulse thread, so it is copied under the mutex.
    const std::lock_guard lock(m_connection->usersMutex);
    return m_connection->users;
}

void PulseMicSensor::setChangeHint(std::function<void()> hint)
{
    m_hint = std::move(hint);
}

void PulseMicSensor::answerChanged()
{
    // Runs on the sensor's thread, through the queued call from publish.
    if (m_hint)
        m_hint();
}

} // namespace stirwell
