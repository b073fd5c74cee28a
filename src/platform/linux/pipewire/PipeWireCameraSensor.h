#pragma once

#include "services/meetings/DeviceUsageSensor.h"

#include <QObject>

namespace stirwell {

class PipeWireScreenCastProbe;

// Cameras used through PipeWire (libcamera, the camera portal), as a capture
// device sensor; the probe's view of the graph answers, so a probe costs
// nothing. Changes are hinted on the owner's thread.
class PipeWireCameraSensor : public QObject, public DeviceUsageSensor {
    Q_OBJECT
public:
    explicit PipeWireCameraSensor(PipeWireScreenCastProbe &graph, QObject *parent = nullptr);
    ~PipeWireCameraSensor() override;

    SensorReading probe() override;
    QString backendName() const override { return QStringLiteral("libpipewire"); }
    void setChangeHint(std::function<void()> hint) override;
    std::vector<DeviceUser> users() const override;

private:
    PipeWireScreenCastProbe &m_graph;
    std::function<void()> m_hint;
};

} // namespace stirwell
