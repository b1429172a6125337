// The intro screen on the real GStreamer player, with videos made at test
// time where the screen looks for its video: beside this binary.
#include "app/tavrin.h"
#include "platform/application.h"
#include "screens/untPtdh.h"
#include "screens/untShowFlash.h"
#include "screens/untZym.h"
#include "support/fakecontrols.h"
#include "support/screentestmain.h"
#include "support/recorder.h"
#include "tools/democourse/video.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTest>

#include <sys/stat.h>

using namespace tavrin;

namespace {

// Built with forward slashes, because the file named in the error report is compared with this
// text as it stands.
QString videoPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/image/flash/ptdh.wmv");
}

// A case may leave a file, a FIFO, a link or a folder at this path, so each kind of removal is
// tried and the ones that don't fit simply fail. Removing a link leaves its target, hence the
// separate ".fifo". The parent folder is made last, so the next case can copy or create its video
// there.
void clearVideo()
{
    QFile::remove(videoPath());
    QFile::remove(videoPath() + ".fifo");
    QDir().rmdir(videoPath());
    QDir().mkpath(QFileInfo(videoPath()).path());
}

}  // namespace

class TestIntroGstreamer : public QObject {
    Q_OBJECT
    testing_support::ErrorRecorder errors;
    // Bound to a free local port in initTestCase, which runs before the data functions, so the
    // playlist row can name the real port.
    QTcpServer listener_;  // what a hostile video would try to reach

    // The intro opens its video while it is being created, so the recorder is emptied before that
    // and not after, or the first report would be lost.
    void createScreens()
    {
        errors.clear();
        tv::Application->CreateForm(ptdh);
        tv::Application->CreateForm(zym);
        tv::Application->CreateForm(showFlash);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(listener_.listen(QHostAddress::LocalHost));
        errors.install();
        // Made once, copied into place for each case.
        const QString dir = QCoreApplication::applicationDirPath();
        for (auto [name, picture] : {std::pair{"good.wmv", true}, std::pair{"sound.wmv", false}}) {
            // A non-empty result is an error text. QSKIP within initTestCase leaves out the cases
            // of the whole class, with that text as the reason.
            const std::string error = democourse::writeIntroVideo((dir + "/" + name).toStdString(), 2, picture);
            if (!error.empty())
                QSKIP(error.c_str());
        }
    }

    // Runs after a failed case too, so neither screens nor an odd file at the video's path reach
    // the next one.
    void cleanup()
    {
        tv::Application->DestroyForms();
        clearVideo();
    }

    void playsInThePanelAndHandsOverAtTheTick_data()
    {
        // "picture" is also the expected answer of the panel's hasPicture(): a video with sound
        // only must open and hand over just the same.
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("picture");
        QTest::newRow("picture and sound") << "good.wmv" << true;
        QTest::newRow("sound only") << "sound.wmv" << false;
    }
    void playsInThePanelAndHandsOverAtTheTick()
    {
        QFETCH(QString, source);
        QFETCH(bool, picture);
        clearVideo();
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/" + source, videoPath()));
        createScreens();
        QCOMPARE(errors.messages, QStringList());
        QVERIFY(ptdh->mp1->isOpen());
        // The first frame is in the panel before the screen is ever shown.
        QCOMPARE(ptdh->pnl1->hasPicture(), picture);
        QCOMPARE(ptdh->size(), QSize(1024, 768));
        QCOMPARE(ptdh->Constraints().MaxHeight(), 768);
        QCOMPARE(ptdh->Constraints().MaxWidth(), 1024);

        ptdh->Show();
        QVERIFY(ptdh->tmr1->running());
        QTRY_VERIFY(ptdh->mp1->Position() > 0);
        // The screen deletes itself later and its variable is emptied, so a QPointer is what can
        // show that the object is really gone.
        QPointer<Tptdh> intro(ptdh);
        // Fired by hand, so the case need not wait for the timer's full interval.
        ptdh->tmr1->Tick();
        QVERIFY(zym->isVisible());
        QTRY_VERIFY(!intro);
        QVERIFY(errors.messages.isEmpty());
    }

    void clickAndTickTogetherHandOverOnce()
    {
        clearVideo();
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/good.wmv", videoPath()));
        createScreens();
        ptdh->Show();
        QPointer<Tptdh> intro(ptdh);
        ptdh->pnl1->Click();
        ptdh->tmr1->Tick();
        QTRY_VERIFY(!intro);
        QVERIFY(zym->isVisible());
        // Three screens were created and the intro alone is released, so a second hand-over must
        // not take another with it.
        QCOMPARE(tv::Application->forms().size(), 2);
        QVERIFY(errors.messages.isEmpty());
    }

    void badVideoIsReportedTwiceAndWaitsForTheClick_data()
    {
        // "dir" makes a folder of that name, "fifo" a FIFO, "link" a link to a FIFO.
        QTest::addColumn<QByteArray>("content");
        // A null array means that no file is made. The empty but non-null one in the next row
        // makes a file of zero bytes; isNull() tells the two apart.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("zero bytes") << QByteArray("");
        QTest::newRow("text") << QByteArray("this is not a video\n");
        QTest::newRow("a folder") << QByteArray("dir");
        QTest::newRow("a FIFO") << QByteArray("fifo");
        QTest::newRow("a link to a FIFO") << QByteArray("link");
        const QByteArray server = QStringLiteral("http://127.0.0.1:%1/").arg(listener_.serverPort()).toLatin1();
        QTest::newRow("a playlist of segments on a server")
            << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n" + server + "seg0.ts\n#EXT-X-ENDLIST\n";
    }
    void badVideoIsReportedTwiceAndWaitsForTheClick()
    {
        QFETCH(QByteArray, content);
        clearVideo();
        const QByteArray path = QFile::encodeName(videoPath());
        if (content == "dir") {
            QVERIFY(QDir().mkpath(videoPath()));
        } else if (content == "fifo") {
            QVERIFY(::mkfifo(path.constData(), 0600) == 0);
        } else if (content == "link") {
            QVERIFY(::mkfifo((path + ".fifo").constData(), 0600) == 0);
            QVERIFY(QFile::link(videoPath() + ".fifo", videoPath()));
        } else if (!content.isNull()) {
            QFile f(videoPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        createScreens();  // a video that blocks the open hangs here (the test's time-out)
        QCOMPARE(errors.classes, QStringList({"EMCIDeviceError"}));
        QVERIFY(!errors.messages.first().isEmpty());
        QCOMPARE(errors.files.first(), videoPath());
        // A time-out of 0 doesn't wait: it asks whether the playlist's segment has already been
        // requested from the listener.
        QVERIFY(!listener_.waitForNewConnection(0));
        // The stored size and a limit of 0 remain, since the step to 1024 x 768 happens only once
        // the video has opened.
        QCOMPARE(ptdh->size(), QSize(1016, 734));
        QCOMPARE(ptdh->Constraints().MaxWidth(), 0);
        QCOMPARE(ptdh->WindowState(), tv::TWindowState::wsMaximized);
        ptdh->Show();
        // The second report comes from Show(), which tries to play a device that never opened; the
        // timer then stays off and the click is the way on.
        QCOMPARE(errors.messages.size(), 2);
        QCOMPARE(errors.messages.last(), QStringLiteral("No MCI device open"));
        QVERIFY(!ptdh->tmr1->running());
        QVERIFY(!ptdh->pnl1->hasPicture());
        ptdh->pnl1->Click();
        QVERIFY(zym->isVisible());
    }
};

TAVRIN_SCREEN_TEST_MAIN_OVER(TestIntroGstreamer, nullptr)

#include "test_intro_gstreamer.moc"
