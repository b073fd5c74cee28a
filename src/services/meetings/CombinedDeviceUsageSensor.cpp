/*
 * Merges several capture-device sensors into one answer. A probe asks every part and keeps the
 * strongest reading: yes beats no, and no beats unknown. Backend names and users are gathered from
 * all parts in list order, and a change hint is handed to each part. The parts are held as raw
 * pointers that must outlive this object.
 */
#include "services/meetings/CombinedDeviceUsageSensor.h"

#include <QStringList>

namespace stirwell {

CombinedDeviceUsageSensor::CombinedDeviceUsageSensor(std::vector<DeviceUsageSensor *> sensors)
    : m_sensors(std::move(sensors))
{
}

SensorReading CombinedDeviceUsageSensor::probe()
{
    // Starting at unknown makes an empty sensor list answer unknown. Example: parts answering no,
    // unknown, yes give yes; parts answering no and unknown give no.
    SensorReading combined = SensorReading::unknown;
    // Every part is probed: each keeps its own state fresh on probes.
    for (DeviceUsageSensor *sensor : m_sensors) {
        const SensorReading reading = sensor->probe();
        if (reading == SensorReading::yes)
            combined = SensorReading::yes;
        else if (reading == SensorReading::no && combined == SensorReading::unknown)
            combined = SensorReading::no;
    }
    return combined;
}

QString CombinedDeviceUsageSensor::backendName() const
{
    QStringList names;
    for (const DeviceUsageSensor *sensor : m_sensors)
        names << sensor->backendName();
    return names.join(QStringLiteral(" + "));
}

// Every part gets a copy of the same hint, so a change seen by any part leads to one probe of the
// whole. An empty function clears the hint on all of them.
void CombinedDeviceUsageSensor::setChangeHint(std::function<void()> hint)
{
    for (DeviceUsageSensor *sensor : m_sensors)
        sensor->setChangeHint(hint);
}

std::vector<DeviceUser> CombinedDeviceUsageSensor::users() const
{
    // Users are appended part by part with no merging, so a process seen by two parts can appear
    // twice.
    std::vector<DeviceUser> all;
    for (const DeviceUsageSensor *sensor : m_sensors)
        for (DeviceUser &user : sensor->users())
            all.push_back(std::move(user));
    return all;
}

} // namespace stirwell
