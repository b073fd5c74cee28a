#pragma once

#include "services/meetings/DeviceUsageSensor.h"
#include "services/meetings/ScreenCastProbe.h"

#include <functional>
#include <memory>
#include <vector>

namespace stirwell {

class Runtime;

// Is the compositor or a desktop portal streaming the screen to someone?
//
// Connects to the user's PipeWire daemon (never starting one) with one
// context on PipeWire's own thread and follows the registry: video output
// nodes are bound to learn their properties and state, links to learn who
// consumes them. The answer is kept up to date there, so a query is one
// atomic read and nothing runs while the graph does not change.
//
// yes: a screencast node (see PipeWireScreenCastRule) is running or linked
// to a consumer other than the desktop's own thumbnails; no: connected and
// there is none; unknown: before the first full view of the graph and while
// no daemon is reachable. A lost daemon is tried again at most every
// 30 seconds, from `screenCastActive`.
//
// The same view tells whether a camera is in use through PipeWire (a
// libcamera or V4L2 device node, or a stream that is a camera, running or
// linked to a consumer): libcamera laptops and applications using the camera
// portal open no /dev/video node themselves; PipeWire does, and it is not
// counted there.
class PipeWireScreenCastProbe : public ScreenCastProbe {
public:
    explicit PipeWireScreenCastProbe(const Runtime &runtime);
    ~PipeWireScreenCastProbe() override;

    PipeWireScreenCastProbe(const PipeWireScreenCastProbe &) = delete;
    PipeWireScreenCastProbe &operator=(const PipeWireScreenCastProbe &) = delete;

    SensorReading screenCastActive() override;
    QString backendName() const override { return QStringLiteral("libpipewire"); }

    // Whether a camera is used through PipeWire; unknown as the screencast
    // answer is.
    [[nodiscard]] SensorReading cameraActive();
    // The clients consuming a camera (their pid as the daemon verified it,
    // and their executable's name).
    [[nodiscard]] std::vector<DeviceUser> cameraUsers() const;
    // `hint` runs on PipeWire's thread whenever the camera answer changes.
    void setCameraChangeHint(std::function<void()> hint);

    struct Connection;

private:
    void connectToDaemon();

    const Runtime &m_runtime;
    std::unique_ptr<Connection> m_connection;
    std::function<void()> m_cameraHint;
    double m_lastAttempt = 0;
};

} // namespace stirwell
