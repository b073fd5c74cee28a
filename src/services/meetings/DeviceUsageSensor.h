#pragma once

#include "services/meetings/SensorReading.h"

#include <QString>

#include <functional>
#include <vector>

namespace stirwell {

// A process seen using a capture device, as far as the sensor can tell:
// its pid in our pid namespace (0 when not known, as for a sandboxed
// application whose pid is its sandbox's own) and its executable's file name
// (empty when not known).
struct DeviceUser {
    qint64 pid = 0;
    QString executableName;

    friend bool operator==(const DeviceUser &, const DeviceUser &) = default;
};

// Whether some process uses a capture device (the camera, the default
// microphone). Implemented by the platform; `probe()` must be cheap, since
// it runs every few seconds: an implementation that learns of changes by
// events answers from what it already knows.
class DeviceUsageSensor {
public:
    virtual ~DeviceUsageSensor() = default;

    [[nodiscard]] virtual SensorReading probe() = 0;
    // The technology answering, for diagnostics ("inotify+/proc", "libpulse").
    [[nodiscard]] virtual QString backendName() const = 0;
    // `hint` runs on the owner's (main) thread whenever the sensor has reason
    // to think the answer changed; the caller then probes. Replaces any
    // earlier hint; an empty function removes it.
    virtual void setChangeHint(std::function<void()> hint) = 0;
    // Who used the device at the last answer; empty when nobody did or the
    // sensor cannot tell who.
    [[nodiscard]] virtual std::vector<DeviceUser> users() const { return {}; }
};

} // namespace stirwell
