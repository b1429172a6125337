// What the media player relies on from a media system, as one suite run over
// each backend: the scriptable mock the screen tests use and the GStreamer
// system, so the mock cannot drift from the real thing. Each backend gives
// the suite media of three kinds and a way to let the media's time run.
#include "platform/application.h"
#include "platform/media.h"
#include "platform/platform.h"
#include "support/mediatime.h"
#include "support/mockmedia.h"
#include "tools/democourse/video.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <gst/gst.h>

#include <memory>

using namespace tv;

enum class Media { PictureAndSound, SoundOnly, Broken };
Q_DECLARE_METATYPE(Media)

namespace {

constexpr qint64 kLength = 3000;  // ms, every playable medium here
const QSize kPicture(640, 480);
constexpr int kPatience = 30000;  // for what must come: only a hang uses it up

}  // namespace

class DeviceContract : public QObject {
    Q_OBJECT

protected:
    virtual media::System& system() = 0;
    // The path that opens as `kind`; the mock is scripted for it here.
    virtual QByteArray prepare(Media kind) = 0;
    // The media's time runs on by `ms` (a playing device moves with it).
    virtual void letTimePass(qint64 ms) = 0;

    std::unique_ptr<media::Device> open(Media kind) { return system().open(prepare(kind)); }

private slots:
    void opensWithItsFirstPictureAndStandsStill_data()
    {
        QTest::addColumn<Media>("kind");
        QTest::newRow("picture and sound") << Media::PictureAndSound;
        QTest::newRow("sound only") << Media::SoundOnly;
    }
    void opensWithItsFirstPictureAndStandsStill()
    {
        QFETCH(Media, kind);
        const bool picture = kind == Media::PictureAndSound;
        const auto d = open(kind);
        QVERIFY(d);
        QCOMPARE(d->hasVideo(), picture);
        // The first picture is there when open returns, before any event.
        QCOMPARE(d->currentFrame().isNull(), !picture);
        if (picture) {
            QCOMPARE(d->videoSize(), kPicture);
            QCOMPARE(d->currentFrame().size(), kPicture);
        } else {
            QVERIFY(d->videoSize().isEmpty());
        }
        QVERIFY(qAbs(d->length() - kLength) < 200);
        QCOMPARE(d->position(), 0);
        QVERIFY(!d->isPlaying());
        QVERIFY(!d->isPaused());
        letTimePass(300);
        QCOMPARE(d->position(), 0);  // an open device waits for play
    }

    void brokenMediaThrowsItsOwnMessage()
    {
        try {
            open(Media::Broken);
            QFAIL("open did not throw");
        } catch (const EMCIDeviceError& e) {
            QVERIFY(!e.message().isEmpty());
        }
    }

    void playPauseResumeStop()
    {
        const auto d = open(Media::PictureAndSound);
        QCOMPARE(d->play(), 0);
        QVERIFY(d->isPlaying());
        QVERIFY(!d->isPaused());
        letTimePass(300);
        QVERIFY(d->position() > 0);

        QCOMPARE(d->pause(), 0);
        QVERIFY(d->isPaused());
        QVERIFY(!d->isPlaying());
        const qint64 held = d->position();
        letTimePass(300);
        QCOMPARE(d->position(), held);

        QCOMPARE(d->play(), 0);  // resumes where it was
        QVERIFY(d->isPlaying());
        QVERIFY(!d->isPaused());
        letTimePass(300);
        QVERIFY(d->position() > held);

        QCOMPARE(d->stop(), 0);  // stopped at the start
        QVERIFY(!d->isPlaying());
        QVERIFY(!d->isPaused());
        QCOMPARE(d->position(), 0);
        letTimePass(300);
        QCOMPARE(d->position(), 0);
    }

    void seekIsBoundedAndShownAtOnce_data()
    {
        QTest::addColumn<qint64>("target");
        QTest::addColumn<qint64>("position");
        QTest::newRow("inside") << qint64(1000) << qint64(1000);
        QTest::newRow("before the start") << qint64(-50) << qint64(0);
        QTest::newRow("past the end") << kLength + 5000 << qint64(-1);  // -1: the length
    }
    void seekIsBoundedAndShownAtOnce()
    {
        QFETCH(qint64, target);
        QFETCH(qint64, position);
        const auto d = open(Media::PictureAndSound);
        const qint64 expected = position < 0 ? d->length() : position;
        QCOMPARE(d->seek(target), 0);
        QCOMPARE(d->position(), expected);
        letTimePass(300);
        QCOMPARE(d->position(), expected);
        QVERIFY(!d->isPlaying());
    }

    void playsToItsEndAndStaysOpenThere()
    {
        const auto d = open(Media::PictureAndSound);
        QCOMPARE(d->seek(d->length() - 300), 0);
        QCOMPARE(d->play(), 0);
        letTimePass(600);
        QTRY_VERIFY_WITH_TIMEOUT(!d->isPlaying(), kPatience);
        QCOMPARE(d->position(), d->length());
        QVERIFY(!d->currentFrame().isNull());

        // Play at the end is over at once; a seek to the start plays again.
        QCOMPARE(d->play(), 0);
        QVERIFY(!d->isPlaying());
        QCOMPARE(d->position(), d->length());
        QCOMPARE(d->seek(0), 0);
        QCOMPARE(d->position(), 0);
        QCOMPARE(d->play(), 0);
        QVERIFY(d->isPlaying());
        letTimePass(300);
        QVERIFY(d->position() > 0);
    }

    void picturesComeWhilePlayingAndNoneOnceClosed()
    {
        auto d = open(Media::PictureAndSound);
        auto pictures = std::make_shared<int>(0);
        d->frameReady = [pictures] { ++*pictures; };
        QCOMPARE(d->play(), 0);
        letTimePass(300);
        QTRY_VERIFY_WITH_TIMEOUT(*pictures > 0, kPatience);

        d.reset();
        const int seen = *pictures;
        letTimePass(300);
        QCOMPARE(*pictures, seen);
    }
};

class MockContract final : public DeviceContract {
    Q_OBJECT
    testing_support::MockMediaSystem mock_;

protected:
    media::System& system() override { return mock_; }
    QByteArray prepare(Media kind) override
    {
        mock_.reset();
        mock_.script.videoSize = kPicture;
        mock_.script.length = kLength;
        mock_.script.hasVideo = kind == Media::PictureAndSound;
        if (kind == Media::Broken)
            mock_.failNextOpen(QStringLiteral("Cannot open the file"));
        return "/course/image/flash/ptdh.wmv";
    }
    void letTimePass(qint64 ms) override { mock_.advance(ms); }
};

class GstreamerContract final : public DeviceContract {
    Q_OBJECT
    QTemporaryDir dir_;

    QByteArray file(const char* name) const { return QFile::encodeName(dir_.filePath(QLatin1String(name))); }

protected:
    media::System& system() override { return media::gstreamerSystem(); }
    QByteArray prepare(Media kind) override
    {
        switch (kind) {
        case Media::PictureAndSound: return file("av.wmv");
        case Media::SoundOnly: return file("sound.wmv");
        case Media::Broken: return file("cut.wmv");
        }
        return {};
    }
    void letTimePass(qint64 ms) override { QVERIFY(testing_support::letMediaTimePass(file("clock.wmv"), ms)); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        gst_init(nullptr, nullptr);
        for (auto [name, picture] : {std::pair{"av.wmv", true}, std::pair{"sound.wmv", false}}) {
            const std::string error = tavrin::democourse::writeIntroVideo(file(name).toStdString(), 3, picture);
            if (!error.empty())
                QSKIP(error.c_str());
        }
        QVERIFY(QFile::copy(dir_.filePath("av.wmv"), dir_.filePath("clock.wmv")));
        // Cut inside its header: the header object's size is the 64-bit word after its GUID.
        QFile av(dir_.filePath("av.wmv"));
        QVERIFY(av.open(QIODevice::ReadOnly));
        const QByteArray bytes = av.readAll();
        QFile cut(dir_.filePath("cut.wmv"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(qFromLittleEndian<qint64>(bytes.constData() + 16) / 2));
    }
};

int main(int argc, char** argv)
{
    Platform platform;
    TApplication app("test_mediacontract", platform);
    MockContract mock;
    GstreamerContract gstreamer;
    int failed = QTest::qExec(&mock, argc, argv);
    failed += QTest::qExec(&gstreamer, argc, argv);
    return failed;
}

#include "test_mediacontract.moc"
