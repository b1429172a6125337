/*
 * StubMediaSystem hands each device a pointer to its own log, so one list shows opens, plays and
 * closes in the order they happen; pause, stop and seek leave no entry. Position stays at 0, so a
 * playing device never reaches its end by itself and isPlaying changes only through play, pause
 * and stop.
 */
#pragma once
// A media system that opens everything instantly (or fails as told), for
// start-up and screen tests that are not about the video itself.
#include "platform/media.h"

#include <QStringList>

namespace testing_support {

class StubDevice : public tv::media::Device {
public:
    // The log is borrowed and the destructor still writes to it, so it must outlive the device.
    explicit StubDevice(QStringList* log) : log_(log) {}
    ~StubDevice() override { log_->append(QStringLiteral("close")); }
    bool hasVideo() const override { return true; }
    QSize videoSize() const override { return {320, 240}; }
    int play() override { log_->append(QStringLiteral("play")); playing_ = true; return 0; }
    int pause() override { playing_ = false; return 0; }
    int stop() override { playing_ = false; return 0; }
    int seek(qint64) override { return 0; }
    qint64 position() const override { return 0; }
    qint64 length() const override { return 15000; }
    bool isPlaying() const override { return playing_; }
    bool isPaused() const override { return false; }
    QImage currentFrame() const override
    {
        QImage img(320, 240, QImage::Format_RGB32);
        img.fill(QColor(200, 30, 30));
        return img;
    }

private:
    QStringList* log_;
    bool playing_ = false;
};

class StubMediaSystem : public tv::media::System {
public:
    std::unique_ptr<tv::media::Device> open(const QByteArray& path8) override
    {
        log.append(QStringLiteral("open %1").arg(QString::fromUtf8(path8)));
        // The attempt is already logged, and failWith stays set, so later opens fail too until a
        // test empties it.
        if (!failWith.isEmpty())
            throw tv::EMCIDeviceError(failWith);
        return std::make_unique<StubDevice>(&log);
    }
    QString failWith;
    QStringList log;
};

}  // namespace testing_support
