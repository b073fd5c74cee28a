#pragma once

#include "services/meetings/DeviceUsageSensor.h"

#include <vector>

namespace stirwell {

// One capture device signal from several sensors that each see part of the
// users (processes holding a device node; clients of a sound or video
// server): in use when any says so; not in use when none does and at least
// one can tell; unknown only when none can. The sensors outlive this one.
class CombinedDeviceUsageSensor final : public DeviceUsageSensor {
public:
    explicit CombinedDeviceUsageSensor(std::vector<DeviceUsageSensor *> sensors);

    SensorReading probe() override;
    // The parts' backends joined with " + ".
    QString backendName() const override;
    void setChangeHint(std::function<void()> hint) override;
    std::vector<DeviceUser> users() const override;

private:
    std::vector<DeviceUsageSensor *> m_sensors;
};

} // namespace stirwell
