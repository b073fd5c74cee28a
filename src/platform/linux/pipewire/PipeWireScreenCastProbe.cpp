/*
 * Watches the PipeWire graph on a thread loop of its own to tell whether a screen cast or a camera
 * is being consumed, and by which processes. Registry globals feed maps of nodes, node owners,
 * clients and links, and each video output node is bound so that its state and properties arrive.
 * Every change reruns evaluate, which stores the answers in atomics that the main thread reads
 * without the loop lock. No yes or no is published until a core sync round trip has returned after
 * the last bind. screenCastActive and cameraActive read the answers and reconnect, at most once
 * per kReconnectSeconds, while the answer is unknown and no connection is alive.
 */
#include "platform/linux/pipewire/PipeWireScreenCastProbe.h"

#include "platform/linux/pipewire/PipeWireScreenCastRule.h"
#include "runtime/Runtime.h"

#include <pipewire/pipewire.h>
#include <pipewire/impl-module.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

namespace stirwell {

namespace {
// Seconds between connection attempts, measured on the runtime's monotonic clock from the last
// attempt, whether that attempt failed or not.
constexpr double kReconnectSeconds = 30;

QByteArray lookup(const spa_dict *dict, const char *key)
{
    // A null dictionary and a missing key both give an empty array, so callers need not check
    // props.
    const char *value = dict ? spa_dict_lookup(dict, key) : nullptr;
    return value ? QByteArray(value) : QByteArray();
}

uint32_t lookupId(const spa_dict *dict, const char *key)
{
    bool ok = false;
    const uint32_t id = lookup(dict, key).toUInt(&ok);
    // Missing or non-numeric values become SPA_ID_INVALID rather than 0, so a link or owner
    // without an id does not point at global 0.
    return ok ? id : SPA_ID_INVALID;
}

// libpipewire's method macros cast in C style; kept to these few calls.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
int coreSync(pw_core *core, int seq)
{
    // The returned number is the one the matching done event carries; requestSync keeps it in
    // pendingSync.
    return pw_core_sync(core, PW_ID_CORE, seq);
}

void addCoreListener(pw_core *core, spa_hook *hook, const pw_core_events *events, void *data)
{
    pw_core_add_listener(core, hook, events, data);
}

pw_registry *coreRegistry(pw_core *core)
{
    return pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
}

void addRegistryListener(pw_registry *registry, spa_hook *hook, const pw_registry_events *events, void *data)
{
    pw_registry_add_listener(registry, hook, events, data);
}

pw_proxy *bindNode(pw_registry *registry, uint32_t id)
{
    // Gives a proxy for node `id`; its info events arrive through the listener that bindVideoNode
    // adds.
    return static_cast<pw_proxy *>(pw_registry_bind(registry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
}

void addNodeListener(pw_proxy *node, spa_hook *hook, const pw_node_events *events, void *data)
{
    pw_node_add_listener(reinterpret_cast<pw_node *>(node), hook, events, data);
}
#pragma GCC diagnostic pop
} // namespace

// Everything below is touched on PipeWire's thread only, except `reading`,
// which the main thread reads.
struct PipeWireScreenCastProbe::Connection {
    // A bound video output node.
    struct VideoNode {
        // Back pointer, so that the static node callbacks, which receive only the VideoNode, can
        // reach evaluate.
        Connection *connection = nullptr;
        uint32_t id = SPA_ID_INVALID;
        pw_proxy *proxy = nullptr;
        // Registered on the node proxy with this VideoNode as its data; removed before the proxy
        // is destroyed in disconnect and onGlobalRemove.
        spa_hook listener{};
        // Set from the node's properties in onNodeInfo, through PipeWireScreenCastRule.
        bool isCast = false;
        bool isCamera = false;
        // Follows the node's state on every info event; inUse looks at it only for a node without
        // links.
        bool running = false;
    };
    // What identifies any node as a consumer.
    struct NodeOwner {
        QByteArray applicationName;
        QByteArray nodeName;
        // The owning client's global id, looked up in `clients`; SPA_ID_INVALID when the node
        // carried none.
        uint32_t clientId = SPA_ID_INVALID;
    };
    struct Client {
        QByteArray applicationName;
        qint64 pid = 0; // pipewire.sec.pid: the kernel's word, in the daemon's pid namespace
        QString binary;
    };
    struct Link {
        // The output side is the producing node (a camera or a cast) and the input side is its
        // consumer.
        uint32_t outputNode = SPA_ID_INVALID;
        uint32_t inputNode = SPA_ID_INVALID;
    };

    // The loop and context last for the Connection's whole life; core and registry are made again
    // on each connect.
    pw_thread_loop *loop = nullptr;
    pw_context *context = nullptr;
    pw_core *core = nullptr;
    pw_registry *registry = nullptr;
    spa_hook coreListener{};
    spa_hook registryListener{};
    // SensorReading stored as an int, so the main thread can load it without taking the loop lock.
    std::atomic<int> reading{static_cast<int>(SensorReading::unknown)};
    std::atomic<int> cameraReading{static_cast<int>(SensorReading::unknown)};
    // Who consumes a camera, for the main thread.
    mutable std::mutex cameraUsersMutex;
    std::vector<DeviceUser> cameraUsers;
    // Called on PipeWire's thread when the camera answer changes.
    std::function<void()> cameraChanged;
    // Connected and not lost: a first answer may still be on its way, and
    // connecting again would only delay it.
    std::atomic<bool> alive{false};

    // Sequence number of the newest sync request; only a done event with this number marks the
    // view as complete.
    int pendingSync = 0;
    bool synced = false;
    // Set by a fatal core error; evaluate publishes nothing until disconnect clears it.
    bool lost = false;
    // Each VideoNode lives on the heap, so the pointer given to its listener stays valid until the
    // entry is erased.
    std::map<uint32_t, std::unique_ptr<VideoNode>> videoNodes;
    // Every node seen, video or not, so that the consumers on the input side of links can be
    // identified.
    std::map<uint32_t, NodeOwner> nodeOwners;
    std::map<uint32_t, Client> clients;
    std::map<uint32_t, Link> links;

    // Stopping the thread first means no callback runs while proxies, core and context are torn
    // down; a Connection without a loop has nothing to free.
    ~Connection()
    {
        if (!loop)
            return;
        pw_thread_loop_stop(loop);
        disconnect();
        if (context)
            pw_context_destroy(context);
        pw_thread_loop_destroy(loop);
    }

    // Drops the daemon connection and everything learnt through it. With
    // the loop locked or stopped.
    void disconnect()
    {
        // Each listener is removed before its proxy is destroyed, so no info event reaches a freed
        // VideoNode.
        for (auto &[id, node] : videoNodes) {
            spa_hook_remove(&node->listener);
            pw_proxy_destroy(node->proxy);
        }
        videoNodes.clear();
        nodeOwners.clear();
        clients.clear();
        links.clear();
        if (registry) {
            spa_hook_remove(&registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy *>(registry));
            registry = nullptr;
        }
        if (core) {
            spa_hook_remove(&coreListener);
            pw_core_disconnect(core);
            core = nullptr;
        }
        // Clearing the flags lets a later connect produce a fresh first answer; a lost flag left
        // set would keep evaluate silent.
        synced = false;
        lost = false;
        alive = false;
        pendingSync = 0;
        // Readers see unknown until the next connection's first sync completes.
        publish(SensorReading::unknown);
        publishCamera(SensorReading::unknown, {});
    }

    // Connects to the running daemon only: pw_context_connect never spawns
    // one (a socket-activated session daemon may start, as for any client).
    // With the loop locked.
    bool connect()
    {
        // Starting from disconnect means a reconnect keeps no maps, proxies or hooks from the
        // previous daemon.
        disconnect();
        core = pw_context_connect(context, nullptr, 0);
        // With no daemon running, core is null, and the caller's disconnect leaves both answers
        // unknown.
        if (!core)
            return false;
        // Static, so these tables outlive the listeners that point at them; only done and error
        // are handled.
        static const pw_core_events coreEvents = {
            .version = PW_VERSION_CORE_EVENTS,
            .info = nullptr,
            .done = &Connection::onDone,
            .ping = nullptr,
            .error = &Connection::onError,
            .remove_id = nullptr,
            .bound_id = nullptr,
            .add_mem = nullptr,
            .remove_mem = nullptr,
        };
        static const pw_registry_events registryEvents = {
            .version = PW_VERSION_REGISTRY_EVENTS,
            .global = &Connection::onGlobal,
            .global_remove = &Connection::onGlobalRemove,
        };
        addCoreListener(core, &coreListener, &coreEvents, this);
        registry = coreRegistry(core);
        if (!registry)
            return false;
        addRegistryListener(registry, &registryListener, &registryEvents, this);
        // The first sync is requested after the registry listener is added, so its done event
        // follows the initial burst of globals.
        requestSync();
        alive = true;
        return true;
    }

    void publish(SensorReading value) { reading.store(static_cast<int>(value)); }

    void publishCamera(SensorReading value, std::vector<DeviceUser> users)
    {
        {
            const std::lock_guard lock(cameraUsersMutex);
            cameraUsers = std::move(users);
        }
        // The hint fires only when the reading changes, not when only the list of users changes:
        // going from yes to yes with a new consumer gives no hint. It runs on whichever thread
        // publishes, with the loop either locked or stopped.
        if (cameraReading.exchange(static_cast<int>(value)) != static_cast<int>(value) && cameraChanged)
            cameraChanged();
    }

    // A consumer counts as the desktop shell's when its app name, its node name or its owning
    // client's app name matches the rule; an unknown node does not count.
    bool isShellConsumer(uint32_t nodeId) const
    {
        const auto owner = nodeOwners.find(nodeId);
        if (owner == nodeOwners.end())
            return false;
        if (PipeWireScreenCastRule::isDesktopShellConsumer(owner->second.applicationName)
            || PipeWireScreenCastRule::isDesktopShellConsumer(owner->second.nodeName))
            return true;
        const auto client = clients.find(owner->second.clientId);
        return client != clients.end()
            && PipeWireScreenCastRule::isDesktopShellConsumer(client->second.applicationName);
    }

    bool inUse(const VideoNode &node) const
    {
        // Example: a running camera linked only to the shell's thumbnail node is not in use, while
        // the same camera running with no links is.
        bool linked = false;
        for (const auto &[id, link] : links) {
            if (link.outputNode != node.id)
                continue;
            linked = true;
            if (!isShellConsumer(link.inputNode))
                return true;
        }
        // Linked only to the desktop's thumbnails: not shared, running or not.
        return !linked && node.running;
    }

    // The processes behind the consumers linked to `node`.
    void addConsumers(const VideoNode &node, std::vector<DeviceUser> &users) const
    {
        // Unlike inUse, this does not leave out shell consumers. Nodes or clients that are not
        // known yet are skipped, and duplicates are dropped, so two links from one process give
        // one user.
        for (const auto &[id, link] : links) {
            if (link.outputNode != node.id)
                continue;
            const auto owner = nodeOwners.find(link.inputNode);
            if (owner == nodeOwners.end())
                continue;
            const auto client = clients.find(owner->second.clientId);
            if (client == clients.end())
                continue;
            const DeviceUser user{client->second.pid, client->second.binary};
            if (std::find(users.begin(), users.end(), user) == users.end())
                users.push_back(user);
        }
    }

    void evaluate()
    {
        // Nothing is published before the first sync or after a loss, so a graph that is only half
        // known never reads as no.
        if (lost || !synced)
            return;
        bool sharing = false;
        bool camera = false;
        std::vector<DeviceUser> users;
        for (const auto &[id, node] : videoNodes) {
            if (!inUse(*node))
                continue;
            // Any cast node in use makes sharing yes; only camera nodes contribute users.
            sharing = sharing || node->isCast;
            if (node->isCamera) {
                camera = true;
                addConsumers(*node, users);
            }
        }
        publish(sharing ? SensorReading::yes : SensorReading::no);
        publishCamera(camera ? SensorReading::yes : SensorReading::no, std::move(users));
    }

    // Asks for a round trip; the answer comes after every reply to what was
    // asked before, so the view is complete once the latest one returns.
    void requestSync() { pendingSync = coreSync(core, pendingSync); }

    static void onDone(void *data, uint32_t id, int seq)
    {
        auto *self = static_cast<Connection *>(data);
        // Done events for other objects or for older syncs are ignored, so the first answer waits
        // for the newest request raised by bindVideoNode.
        if (id != PW_ID_CORE || seq != self->pendingSync)
            return;
        self->synced = true;
        self->evaluate();
    }

    static void onError(void *data, uint32_t id, int, int res, const char *)
    {
        auto *self = static_cast<Connection *>(data);
        // Errors about single objects (a node gone before we bound it) do not
        // matter; a broken connection to the daemon does.
        if (id != PW_ID_CORE || (res != -EPIPE && res != -ECONNRESET && res != -ENOTCONN))
            return;
        // The main thread's next probe then sees unknown with alive false and may reconnect.
        self->lost = true;
        self->alive = false;
        self->publish(SensorReading::unknown);
        self->publishCamera(SensorReading::unknown, {});
    }

    static void onNodeInfo(void *data, const pw_node_info *info)
    {
        auto *node = static_cast<VideoNode *>(data);
        // running changes with every info event, but the cast and camera flags change only when
        // props are in the change mask.
        node->running = info->state == PW_NODE_STATE_RUNNING;
        if ((info->change_mask & PW_NODE_CHANGE_MASK_PROPS) && info->props) {
            PipeWireScreenCastRule::Properties properties;
            // Copies every property into the rule's map for isScreenCastNode and isCameraNode.
            for (uint32_t i = 0; i < info->props->n_items; ++i)
                properties.insert(QByteArray(info->props->items[i].key), QByteArray(info->props->items[i].value));
            node->isCast = PipeWireScreenCastRule::isScreenCastNode(properties);
            node->isCamera = PipeWireScreenCastRule::isCameraNode(properties);
        }
        node->connection->evaluate();
    }

    static void onGlobal(void *data, uint32_t id, uint32_t, const char *type, uint32_t, const spa_dict *props)
    {
        auto *self = static_cast<Connection *>(data);
        if (spa_streq(type, PW_TYPE_INTERFACE_Node)) {
            // Every node gets an owner entry, even the ones that are never bound, so that
            // consumers of links can be named.
            self->nodeOwners[id] = NodeOwner{lookup(props, PW_KEY_APP_NAME), lookup(props, PW_KEY_NODE_NAME),
                                             lookupId(props, PW_KEY_CLIENT_ID)};
            if (PipeWireScreenCastRule::isVideoOutputClass(lookup(props, PW_KEY_MEDIA_CLASS)))
                self->bindVideoNode(id);
            self->evaluate();
        } else if (spa_streq(type, PW_TYPE_INTERFACE_Link)) {
            self->links[id] = Link{lookupId(props, PW_KEY_LINK_OUTPUT_NODE), lookupId(props, PW_KEY_LINK_INPUT_NODE)};
            self->evaluate();
        } else if (spa_streq(type, PW_TYPE_INTERFACE_Client)) {
            // A new client triggers no evaluate, so its pid and binary reach cameraUsers only at
            // the next change to a node or link.
            const QByteArray binary = lookup(props, PW_KEY_APP_PROCESS_BINARY);
            // A missing pid parses to 0.
            self->clients[id] = Client{lookup(props, PW_KEY_APP_NAME), lookup(props, PW_KEY_SEC_PID).toLongLong(),
                                       QString::fromUtf8(binary)};
        }
    }

    static void onGlobalRemove(void *data, uint32_t id)
    {
        auto *self = static_cast<Connection *>(data);
        // global_remove gives only an id, so the id is erased from every map.
        if (const auto node = self->videoNodes.find(id); node != self->videoNodes.end()) {
            spa_hook_remove(&node->second->listener);
            pw_proxy_destroy(node->second->proxy);
            self->videoNodes.erase(node);
        }
        self->nodeOwners.erase(id);
        self->links.erase(id);
        self->clients.erase(id);
        self->evaluate();
    }

    void bindVideoNode(uint32_t id)
    {
        // A failed bind leaves the node unwatched but still listed as an owner.
        pw_proxy *proxy = bindNode(registry, id);
        if (!proxy)
            return;
        auto node = std::make_unique<VideoNode>();
        node->connection = this;
        node->id = id;
        node->proxy = proxy;
        static const pw_node_events events = {
            .version = PW_VERSION_NODE_EVENTS,
            .info = &Connection::onNodeInfo,
            .param = nullptr,
        };
        addNodeListener(proxy, &node->listener, &events, node.get());
        videoNodes[id] = std::move(node);
        // Until its properties arrive the node cannot be judged: the first
        // answer waits for them.
        if (!synced)
            requestSync();
    }
};

// pw_init runs once per process, however many probes are created; the constructor then makes the
// first connection attempt.
PipeWireScreenCastProbe::PipeWireScreenCastProbe(const Runtime &runtime)
    : m_runtime(runtime)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { pw_init(nullptr, nullptr); });
    connectToDaemon();
}

PipeWireScreenCastProbe::~PipeWireScreenCastProbe() = default;

void PipeWireScreenCastProbe::connectToDaemon()
{
    // Each attempt restarts the interval checked in screenCastActive.
    m_lastAttempt = m_runtime.monotonic();
    // The loop and context outlive a lost daemon; only the connection is
    // made again, so an attempt while none runs is one failed connect().
    if (!m_connection) {
        auto connection = std::make_unique<Connection>();
        connection->loop = pw_thread_loop_new("stirwell-pipewire", nullptr);
        // If the loop, context, native protocol or thread start fails, this Connection is dropped
        // and m_connection stays null; readers get unknown, and the next attempt comes after
        // kReconnectSeconds.
        if (!connection->loop)
            return;
        // Watching the registry needs only the native protocol: without a
        // configuration the context loads no other module (client.conf's
        // client-node, adapter, session manager and metadata modules cost
        // about a megabyte of memory and nothing here uses them).
        connection->context = pw_context_new(pw_thread_loop_get_loop(connection->loop),
                                             pw_properties_new(PW_KEY_CONFIG_NAME, "null", PW_KEY_APP_NAME,
                                                               "Stirwell", PW_KEY_APP_ID, "com.stirwell.app",
                                                               nullptr),
                                             0);
        if (!connection->context
            || !pw_context_load_module(connection->context, "libpipewire-module-protocol-native", nullptr, nullptr)
            || pw_thread_loop_start(connection->loop) < 0)
            return;
        // A hint set before any connection existed is carried over.
        connection->cameraChanged = m_cameraHint;
        m_connection = std::move(connection);
    }
    // The loop thread is already running and may deliver events, so connect runs under the lock; a
    // failed connect is cleaned up by disconnect, which leaves alive false.
    pw_thread_loop_lock(m_connection->loop);
    if (!m_connection->connect())
        m_connection->disconnect();
    pw_thread_loop_unlock(m_connection->loop);
}

SensorReading PipeWireScreenCastProbe::cameraActive()
{
    // The same connection answers both; a lost daemon is retried from there.
    (void)screenCastActive();
    // Without a connection the answer is unknown.
    return m_connection ? static_cast<SensorReading>(m_connection->cameraReading.load()) : SensorReading::unknown;
}

std::vector<DeviceUser> PipeWireScreenCastProbe::cameraUsers() const
{
    if (!m_connection)
        return {};
    // Copied under the mutex, because evaluate may replace the list on PipeWire's thread at any
    // moment.
    const std::lock_guard lock(m_connection->cameraUsersMutex);
    return m_connection->cameraUsers;
}

void PipeWireScreenCastProbe::setCameraChangeHint(std::function<void()> hint)
{
    // Kept on the probe so that a Connection made later picks it up; an existing one is updated
    // under the loop lock, because the loop thread calls it.
    m_cameraHint = std::move(hint);
    if (!m_connection)
        return;
    pw_thread_loop_lock(m_connection->loop);
    m_connection->cameraChanged = m_cameraHint;
    pw_thread_loop_unlock(m_connection->loop);
}

SensorReading PipeWireScreenCastProbe::screenCastActive()
{
    const auto reading =
        m_connection ? static_cast<SensorReading>(m_connection->reading.load()) : SensorReading::unknown;
    // Example: the last attempt was at t=0 and the daemon is lost at t=100. A probe at t=100
    // reconnects at once; if that fails, a probe at t=110 waits, and one at t=130 tries again.
    if (reading == SensorReading::unknown && !(m_connection && m_connection->alive)
        && m_runtime.monotonic() - m_lastAttempt >= kReconnectSeconds)
        connectToDaemon();
    // The reading returned was taken before any reconnect, so a new connection's answer shows only
    // from a later probe.
    return reading;
}

} // namespace stirwell
