#pragma once
// The media system behind the media player: one interface, one factory. The
// real one plays through GStreamer; tests hand the application or the player
// a scriptable one instead.
#include "platform/sysutils.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

namespace tv::media {

// An open device: one media file, ready to play. Destroying it closes it.
class Device {
public:
    virtual ~Device() = default;
    virtual bool hasVideo() const = 0;
    virtual QSize videoSize() const = 0;
    // Each returns 0 or an error code of the device; none waits for the media.
    virtual int play() = 0;
    virtual int pause() = 0;
    virtual int stop() = 0;
    virtual int seek(qint64 ms) = 0;
    virtual qint64 position() const = 0;  // ms
    virtual qint64 length() const = 0;    // ms, 0 when unknown
    virtual bool isPlaying() const = 0;
    virtual bool isPaused() const = 0;
    // The newest decoded picture (null before the first one).
    virtual QImage currentFrame() const = 0;
    // The text for an error code this device returned; empty when it has none.
    virtual QString errorText(int code) const
    {
        (void)code;
        return {};
    }
    // Called on the user-interface thread whenever a new picture is there.
    std::function<void()> frameReady;
};

class System {
public:
    virtual ~System() = default;
    // Opens synchronously from the 8-bit path as given; throws
    // EMCIDeviceError with the media system's own message on failure.
    virtual std::unique_ptr<Device> open(const QByteArray& path8) = 0;
};

// The real media system, over GStreamer.
System& gstreamerSystem();

}  // namespace tv::media
