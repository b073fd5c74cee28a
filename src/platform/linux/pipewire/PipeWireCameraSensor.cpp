#include "platform/linux/pipewire/PipeWireCameraSensor.h"

#include "platform/linux/pipewire/PipeWireScreenCastProbe.h"

#include <QMetaObject>

namespace stirwell {

PipeWireCameraSensor::PipeWireCameraSensor(PipeWireScreenCastProbe &graph, QObject *parent)
    : QObject(parent)
    , m_graph(graph)
{
    // Called on PipeWire's thread; the destructor removes it (under the
    // thread's lock) before this sensor goes, and a queued call to a sensor
    // that is gone meanwhile is dropped with it.
    m_graph.setCameraChangeHint([this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_hint)
                    m_hint();
            },
            Qt::QueuedConnection);
    });
}

PipeWireCameraSensor::~PipeWireCameraSensor()
{
    m_graph.setCameraChangeHint({});
}

SensorReading PipeWireCameraSensor::probe()
{
    return m_graph.cameraActive();
}

void PipeWireCameraSensor::setChangeHint(std::function<void()> hint)
{
    m_hint = std::move(hint);
}

std::vector<DeviceUser> PipeWireCameraSensor::users() const
{
    return m_graph.cameraUsers();
}

} // namespace stirwell
