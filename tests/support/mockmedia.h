#pragma once
// A scriptable media system for tests. Hand it to the player or to the
// application, set what the next opens do in `script`, drive the open device
// through `device` and the media's time with `advance`, and read every call
// the player made in `calls`. The contract test runs the same suite over it
// and over the real system.
//
//   testing_support::MockMediaSystem media;
//   TMediaPlayer player(parent, &media);      // or TApplication app(name, &media)
//   media.failNextOpen("Cannot open file");   // or media.script.hasVideo = false
//   ... screen code opens and plays ...
//   QCOMPARE(media.calls, QStringList({"open /x/ptdh.wmv", "play"}));
#include "platform/media.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>

namespace testing_support {

namespace media = tv::media;

// What each open gives, until changed.
struct MediaScript {
    bool hasVideo = true;
    QSize videoSize{320, 240};
    // The pictures in turn: the first is there right after open. Empty: one
    // plain picture of videoSize.
    QList<QImage> frames;
    qint64 length = 3000;  // ms
    // Codes the commands return (0: they work), and the text for them.
    int playResult = 0, pauseResult = 0, stopResult = 0, seekResult = 0;
    QString errorText;
};

class MockMediaSystem;

class MockMediaDevice final : public media::Device {
public:
    MockMediaDevice(MockMediaSystem& system, MediaScript script);
    ~MockMediaDevice() override;

    bool hasVideo() const override { return script.hasVideo; }
    QSize videoSize() const override { return script.hasVideo ? script.videoSize : QSize(); }
    int play() override;
    int pause() override;
    int stop() override;
    int seek(qint64 ms) override;
    qint64 position() const override { return pos; }
    qint64 length() const override { return script.length; }
    bool isPlaying() const override { return playing && pos < script.length; }
    bool isPaused() const override { return paused; }
    QImage currentFrame() const override { return frame; }
    QString errorText(int) const override { return script.errorText; }

    // Test side: the next scripted picture (or the given one) arrives.
    void nextFrame()
    {
        if (frameIndex + 1 < script.frames.size())
            ++frameIndex;
        deliverFrame(script.frames.value(frameIndex, frame));
    }
    void deliverFrame(const QImage& image)
    {
        frame = image;
        if (frameReady)
            frameReady();
    }
    // Test side: playing reaches the end, as at end of stream.
    void reachEnd()
    {
        pos = script.length;
        playing = false;
    }
    // Test side: the media's time runs on; a playing device moves with it,
    // shows its next picture and stops at the end.
    void advance(qint64 ms)
    {
        if (!isPlaying())
            return;
        pos = std::min(pos + ms, script.length);
        if (pos == script.length)
            playing = false;
        if (script.hasVideo)
            nextFrame();
    }

    void log(const QString& call);
    int command(const QString& name, int result, bool nowPlaying, bool nowPaused);

    MockMediaSystem* system;  // null once the system is gone
    MediaScript script;
    qint64 pos = 0;
    bool playing = false, paused = false;
    int frameIndex = 0;
    QImage frame;
};

class MockMediaSystem final : public media::System {
public:
    std::unique_ptr<media::Device> open(const QByteArray& path8) override
    {
        calls << QStringLiteral("open ") + QString::fromLatin1(path8);
        paths << path8;
        if (failure) {
            const QString message = *failure;
            failure.reset();
            throw tv::EMCIDeviceError(message);
        }
        auto d = std::make_unique<MockMediaDevice>(*this, script);
        device = d.get();
        live << d.get();
        return d;
    }

    // Devices may outlive the mock (a screen destroyed after the test's end).
    ~MockMediaSystem() override
    {
        for (MockMediaDevice* d : std::as_const(live))
            d->system = nullptr;
    }

    // The next open throws EMCIDeviceError with this message; later ones work.
    void failNextOpen(const QString& message) { failure = message; }

    // Back to a fresh system's script and records; open devices stay open.
    void reset()
    {
        script = {};
        calls.clear();
        paths.clear();
        failure.reset();
    }

    // The media's time runs on for every open device.
    void advance(qint64 ms)
    {
        for (MockMediaDevice* d : std::as_const(live))
            d->advance(ms);
    }

    MediaScript script;
    QStringList calls;                  // "open <path>", "play", "pause", "stop", "seek <ms>", "close"
    QList<QByteArray> paths;            // the bytes each open got
    MockMediaDevice* device = nullptr;  // the device open now, if any
    std::optional<QString> failure;
    QList<MockMediaDevice*> live;
};

inline MockMediaDevice::MockMediaDevice(MockMediaSystem& s, MediaScript sc) : system(&s), script(std::move(sc))
{
    if (script.hasVideo) {
        if (script.frames.isEmpty()) {
            QImage plain(script.videoSize, QImage::Format_RGB32);
            plain.fill(QColor(0, 0, 255));
            script.frames << plain;
        }
        frame = script.frames.first();
    } else {
        script.frames.clear();
    }
}

inline MockMediaDevice::~MockMediaDevice()
{
    if (!system)
        return;
    system->calls << QStringLiteral("close");
    system->live.removeOne(this);
    if (system->device == this)
        system->device = nullptr;
}

inline void MockMediaDevice::log(const QString& call)
{
    if (system)
        system->calls << call;
}

inline int MockMediaDevice::command(const QString& name, int result, bool nowPlaying, bool nowPaused)
{
    log(name);
    if (result)
        return result;
    playing = nowPlaying;
    paused = nowPaused;
    return 0;
}

inline int MockMediaDevice::play()
{
    return command(QStringLiteral("play"), script.playResult, true, false);
}

inline int MockMediaDevice::pause()
{
    return command(QStringLiteral("pause"), script.pauseResult, false, true);
}

inline int MockMediaDevice::stop()
{
    const int rc = command(QStringLiteral("stop"), script.stopResult, false, false);
    if (!rc)
        pos = 0;
    return rc;
}

inline int MockMediaDevice::seek(qint64 ms)
{
    log(QStringLiteral("seek %1").arg(ms));
    if (script.seekResult)
        return script.seekResult;
    pos = qBound<qint64>(0, ms, script.length);
    return 0;
}

}  // namespace testing_support
