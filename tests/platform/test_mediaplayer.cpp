// The media player over real GStreamer with media made at test time, and its
// own logic (errors kept or raised, display, stored properties) over the mock.
#include "platform/application.h"
#include "platform/extctrls.h"
#include "platform/mplayer.h"
#include "platform/platform.h"
#include "support/mediatime.h"
#include "support/mockmedia.h"
#include "tools/democourse/video.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <gst/gst.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

using namespace tv;
using testing_support::MockMediaSystem;

// Builds a set of small media files once, then drives a player on a shown window through opening,
// playing, keys and failures, and checks its mode, position, error and the picture on its panel.
// QTest runs init and cleanup around every data row, so the window, player and list of reported
// errors start afresh while the media files are shared. Errors raised by a direct call are caught
// in the test, and those raised while a key is handled arrive in reported_ through the
// application's exception handler. Tests that need exact pixels, return codes or call order hand
// makeScreen a scripted system instead of the real one.
Q_DECLARE_METATYPE(tv::TMPModes)
Q_DECLARE_METATYPE(tv::StoredValue)

namespace {

// How long a wait for something that must come may take: only a hang uses it up.
constexpr int kPatience = 30000;

// Writes a fixture; empty on success, else the error.
QString render(const QString& launch, const QString& path)
{
    return QString::fromStdString(tavrin::democourse::runEncoder(launch.toStdString(), path.toStdString()));
}

// Hands out components by name, as the form loader does.
class Components : public LoadContext {
public:
    // No row stores an event handler, so a lookup of one ends in the same exception that a bad
    // property value raises.
    EventHandler method(const QString& name) override { throw EReadError(name); }
    // Throws for an unknown name instead of returning null, which is how the "pnl9" row comes to
    // expect an EReadError.
    QObject* component(const QString& name) override
    {
        if (!byName.contains(name))
            throw EReadError(QStringLiteral("no component %1").arg(name));
        return byName.value(name);
    }
    // The objects are borrowed: storedProperties puts the address of a local panel here and
    // declares that panel before this object, so the panel outlives the entry.
    QHash<QString, QObject*> byName;
};

StoredValue stored(StoredValue::Kind kind, const QString& text, const QStringList& items = {})
{
    StoredValue v;
    v.kind = kind;
    v.text = text;
    v.items = items;
    return v;
}

StoredValue setOf(const QStringList& items)
{
    return stored(StoredValue::Kind::Set, {}, items);
}

StoredValue ident(const QString& text)
{
    return stored(StoredValue::Kind::Ident, text);
}

// Sets no kind, so the value keeps the one StoredValue starts with, unlike the helpers above.
StoredValue integer(int n)
{
    StoredValue v;
    v.integer = n;
    return v;
}

// Limits rather than an exact colour, because encoding and colour conversion shift the values a
// little: 254, 0, 0 passes, while 200, 0, 0 fails since the comparison is strict. The mock tests
// hand over their images unencoded and compare exact colours instead.
bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80;
}

}  // namespace

// Holds the fixtures shared by all rows and the window rebuilt for each. A test calls makeScreen
// first, then sets a file name, then opens; cleanup takes the window down whether the row passed
// or failed.
class TestMediaPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensAndShowsFirstFrame_data();
    void opensAndShowsFirstFrame();
    void playsIntoDisplayRectAndStopsWhenDestroyed();
    void badFilesThrow_data();
    void badFilesThrow();
    void hostileFilesThrowAndReachNothing_data();
    void hostileFilesThrowAndReachNothing();
    void fileCutAfterItsHeaderPlaysToItsEnd();
    void playWithNothingOpenThrows();
    void soundOnlyPlaysWithoutPicture();
    void endOfStreamAndAutoRewind_data();
    void endOfStreamAndAutoRewind();
    void keyboard_data();
    void keyboard();

    void openErrorText_data();
    void openErrorText();
    void openPassesBytesAndClosesFirst();
    void failingCommandsAreKept();
    void displayThatCannotTakeAPicture();
    void displayChangedWhileOpen();
    void storedProperties_data();
    void storedProperties();

private:
    // The full path as bytes, the form that setFileName and mkfifo take. It does not look whether
    // the file exists, which the "missing" row depends on. The name passes through QLatin1String,
    // so it suits plain ASCII names only.
    QByteArray file(const char* name) const { return QFile::encodeName(dir_.filePath(QLatin1String(name))); }
    // A shown window with a 800 x 600 panel and a player showing into it,
    // playing through `media` (the real system when null).
    void makeScreen(media::System* media = nullptr);
    // Media time passes: for checks that something does not happen meanwhile.
    bool letTimePass(qint64 ms) { return testing_support::letMediaTimePass(file("av.wmv"), ms); }

    QTemporaryDir dir_;
    QTcpServer listener_;  // what a hostile file would try to reach
    // Owns the panel and the player as its Qt children; the two pointers below merely refer to
    // them and dangle once this is reset, so cleanup clears all three together.
    std::unique_ptr<QWidget> screen_;
    TPanel* panel_ = nullptr;
    TMediaPlayer* player_ = nullptr;
    // One entry for each exception the application's handler received, as describeError words it.
    // init empties it, so a test can compare the whole list and thereby catch an extra report too.
    QStringList reported_;
};

void TestMediaPlayer::initTestCase()
{
    QVERIFY(dir_.isValid());
    dir_.setAutoRemove(false);  // QDir can't name the file that is not UTF-8; cleanupTestCase removes all
    gst_init(nullptr, nullptr);
    // Checked before anything is encoded: a missing plugin then skips the whole suite with its
    // name, instead of failing the renders below with a less direct error.
    for (const char* element : {"asfmux", "avenc_wmv2", "avenc_wmav2", "asfdemux", "avdec_wmv2", "avdec_wmav2"})
        if (!gst_element_factory_find(element))
            QSKIP(qPrintable(QStringLiteral("GStreamer element %1 is not installed").arg(QLatin1String(element))));

    // 3 s of solid red at 320 x 240 with a tone; 3 s of tone alone.
    const QString audio = QStringLiteral(
        "audiotestsrc num-buffers=300 samplesperbuffer=441 ! audio/x-raw,rate=44100,channels=2 "
        "! audioconvert ! avenc_wmav2 ! mux. ");
    // Both streams last 3 s: 75 pictures at 25 a second, and 300 buffers of 441 samples, 132300 in
    // all, at 44100 a second. The length checks and the seek to 2600 ms rest on this. The audio
    // text begins a chain of its own and joins the muxer by its name, so the same text serves the
    // file without pictures.
    QCOMPARE(render(QStringLiteral("asfmux name=mux ! filesink name=out "
                                   "videotestsrc pattern=red num-buffers=75 "
                                   "! video/x-raw,width=320,height=240,framerate=25/1 ! videoconvert "
                                   "! avenc_wmv2 name=venc ! mux. %1")
                        .arg(audio),
                    dir_.filePath("av.wmv")),
             QString());
    QCOMPARE(render(QStringLiteral("asfmux name=mux ! filesink name=out %1").arg(audio), dir_.filePath("sound.wmv")),
             QString());

    // The damaged files are cut from this good one, so it must have been rendered by now.
    QFile av(dir_.filePath("av.wmv"));
    QVERIFY(av.open(QIODevice::ReadOnly));
    const QByteArray bytes = av.readAll();
    // The header object's size is the 64-bit little-endian word after its GUID.
    const qint64 headerSize = qFromLittleEndian<qint64>(bytes.constData() + 16);
    // Keeps both cuts where their names say. Half of a header over 100 bytes still includes the
    // size word, which ends at byte 24, and the data after the header is the larger part of the
    // file. With a header of 5000 bytes in a file of 65000, the cuts fall at 2500 and at 5000 +
    // 20000 = 25000.
    QVERIFY(headerSize > 100 && headerSize < bytes.size() / 2);
    // The QFile closes as each call ends, so the bytes are on disk before a test opens the path.
    auto write = [&](const char* name, const QByteArray& data) {
        QFile f(dir_.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    write("empty.wmv", {});
    write("cut-in-header.wmv", bytes.left(headerSize / 2));
    write("cut-in-data.wmv", bytes.left(headerSize + (bytes.size() - headerSize) / 3));
    write("text.wmv", "This is not a video.\n");
    QVERIFY(QDir(dir_.path()).mkdir("x.wmv"));
    // Hostile files: each must fail the open at once and reach nothing.
    QVERIFY(listener_.listen(QHostAddress::LocalHost));
    QVERIFY(::mkfifo(file("fifo.wmv").constData(), 0600) == 0);
    // The targets are relative, so they resolve against the folder the link stands in, which is
    // dir_.
    std::filesystem::create_symlink("fifo.wmv", std::string(file("link-to-fifo.wmv").constData()));
    std::filesystem::create_symlink("av.wmv", std::string(file("link-to-av.wmv").constData()));
    // listen was given no port and picks a free one, so the address can be put together only after
    // it has succeeded. It ends in a slash, so the segment names are simply appended.
    const QByteArray segment = QStringLiteral("http://127.0.0.1:%1/").arg(listener_.serverPort()).toLatin1();
    write("playlist.wmv", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n"
                          "#EXTINF:10.0,\n"
                              + segment + "seg0.ts\n#EXTINF:10.0,\n" + segment
                              + "seg1.ts\n"
                                "#EXT-X-ENDLIST\n");
    write("variants.wmv", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1280000\n" + segment + "low.m3u8\n");
    // A name that is not UTF-8: the player must hand these bytes on as they are.
    std::filesystem::copy_file(std::string(file("av.wmv").constData()), dir_.path().toStdString() + "/\xb2\xe2\xca\xd4.wmv");

    // Application is set up by main before the tests run. Without this handler the key tests would
    // have no way to see an exception that Play raised inside an event.
    Application->setOnException([this](TObject*, const std::exception& e) { reported_ << describeError(e); });
}

void TestMediaPlayer::cleanupTestCase()
{
    std::filesystem::remove_all(std::string(QFile::encodeName(dir_.path()).constData()));
}

void TestMediaPlayer::init()
{
    reported_.clear();
}

void TestMediaPlayer::cleanup()
{
    // Deletes the player and panel with their parent. A player that a test deleted itself has
    // already left the parent's list of children, so it is not deleted twice.
    screen_.reset();
    panel_ = nullptr;
    player_ = nullptr;
}

// The display is set before any Open, so the first picture has somewhere to go. The panel is 800 x
// 600, which is what the pixel positions in the tests refer to: 700, 500 lies inside it, and 600,
// 450 lies outside a 400 x 300 rectangle at its corner.
void TestMediaPlayer::makeScreen(media::System* media)
{
    screen_ = std::make_unique<QWidget>();
    screen_->resize(1024, 768);
    player_ = new TMediaPlayer(screen_.get(), media);
    player_->setGeometry(122, 158, 85, 30);
    panel_ = new TPanel(screen_.get());
    panel_->setGeometry(112, 64, 800, 600);
    player_->setDisplay(panel_);
    screen_->show();
}

// ---- over GStreamer ---------------------------------------------------------

void TestMediaPlayer::opensAndShowsFirstFrame_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("plain path") << file("av.wmv");
    QTest::newRow("backslash separators") << QByteArray(file("av.wmv")).replace('/', '\\');
    // Joined from bytes, not made by file(): that would read the four bytes as Latin-1 characters
    // and encode them anew, which under UTF-8 gives a different name.
    QTest::newRow("8-bit name, not UTF-8") << QFile::encodeName(dir_.path()) + "/\xb2\xe2\xca\xd4.wmv";
    QTest::newRow("a link to a video") << file("link-to-av.wmv");
}

void TestMediaPlayer::opensAndShowsFirstFrame()
{
    QFETCH(QByteArray, path);
    makeScreen();
    player_->setFileName(path);
    player_->Open();
    // Synchronous: the picture is on the panel before any event has run.
    QVERIFY(panel_->hasPicture());
    QCOMPARE(player_->Mode(), TMPModes::mpStopped);
    // The length comes from the container and need not be exactly 3000, so anything from 2801 to
    // 3199 passes.
    QVERIFY(qAbs(player_->Length() - 3000) < 200);
    QCOMPARE(player_->Error(), 0);
}

void TestMediaPlayer::playsIntoDisplayRectAndStopsWhenDestroyed()
{
    makeScreen();
    player_->setFileName(file("av.wmv"));
    player_->Open();
    // Set after Open, since a rectangle given with nothing open has no effect, as
    // displayChangedWhileOpen checks. By default the picture fills the panel, so 600, 450 would be
    // red had the rectangle been ignored.
    player_->setDisplayRect(QRect(0, 0, 400, 300));
    const QImage face = panel_->grab().toImage();
    QVERIFY(isRed(face.pixel(200, 150)));
    QVERIFY(!isRed(face.pixel(600, 450)));

    player_->Play();
    QCOMPARE(player_->Mode(), TMPModes::mpPlaying);  // back before the media ends
    QTRY_VERIFY_WITH_TIMEOUT(player_->Position() >= 500, kPatience);
    QCOMPARE(player_->Error(), 0);

    // Deleted in the middle of playing, when pictures may still be on their way to the panel. The
    // panel outlives the player here, so a late one would show.
    delete player_;
    player_ = nullptr;
    QVERIFY(!panel_->hasPicture());
    // No frame still on its way may bring it back.
    QVERIFY(letTimePass(300));
    QVERIFY(!panel_->hasPicture());
}

void TestMediaPlayer::badFilesThrow_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("missing") << file("missing.wmv");
    QTest::newRow("zero bytes") << file("empty.wmv");
    QTest::newRow("cut in its header") << file("cut-in-header.wmv");
    QTest::newRow("text named .wmv") << file("text.wmv");
    QTest::newRow("directory named .wmv") << file("x.wmv");
    QTest::newRow("empty name") << QByteArray();
}

// GStreamer's text, naming the file. A file cut inside its header once made
// GStreamer hang one open in five (the 10 s time-out then answered), hence
// the repeats; a row that hangs is caught by the test's time-out.
void TestMediaPlayer::badFilesThrow()
{
    QFETCH(QByteArray, path);
    makeScreen();
    player_->setFileName(path);
    // Were one open in five to hang, a single try would miss it four times in five; twenty tries
    // all miss it with a chance of 0.8 to the 20th, about 1 in 85. The same player is used
    // throughout, so this also checks that a failed Open leaves it fit for the next.
    for (int attempt = 0; attempt < 20; ++attempt) {
        try {
            player_->Open();
            // QFAIL leaves the function by returning, so the catch below does not mistake it for
            // the expected error.
            QFAIL("Open did not throw");
        } catch (const EMCIDeviceError& e) {
            QVERIFY(!e.message().isEmpty());
            // A time-out also arrives as an EMCIDeviceError with a text, so its wording has to be
            // ruled out or a hang would pass as a proper failure.
            QVERIFY2(!e.message().contains(QLatin1String("did not open within")), qPrintable(e.message()));
            QCOMPARE(e.fileName(), QFile::decodeName(path));
        }
        QVERIFY(!player_->isOpen());
        QVERIFY(!panel_->hasPicture());
    }
}

void TestMediaPlayer::hostileFilesThrowAndReachNothing_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("says");
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing here
    // does. The file's kind therefore has to be known before it is opened, also when it is reached
    // through a link.
    QTest::newRow("a FIFO") << file("fifo.wmv") << "not a regular file";
    QTest::newRow("a link to a FIFO") << file("link-to-fifo.wmv") << "not a regular file";
    QTest::newRow("a folder") << file("x.wmv") << "a folder";
    QTest::newRow("a playlist of segments on a server") << file("playlist.wmv") << "network stream";
    QTest::newRow("a playlist of playlists") << file("variants.wmv") << "network stream";
}

// An open that blocks or fetches would hang here (the test's time-out) or
// show as a connection to the listener.
void TestMediaPlayer::hostileFilesThrowAndReachNothing()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, says);
    makeScreen();
    player_->setFileName(path);
    // Kept for the end, so the checks on the device and the listener come first: a file that
    // reached the network fails on that, whatever its message says. If Open did not throw, the
    // message stays empty and the check below fails on the open player.
    QString message;
    try {
        player_->Open();
    } catch (const EMCIDeviceError& e) {
        message = e.message();
    }
    QVERIFY(!player_->isOpen());
    // The failed device has joined its threads: a connection it made is waiting.
    QVERIFY(!listener_.waitForNewConnection(0));
    QVERIFY(!listener_.hasPendingConnections());
    QVERIFY2(message.contains(says), qPrintable(message));
    // The UI goes on: the player takes its keys and reports play with nothing open.
    player_->setFocus();
    // Space presses the selected button, which is Play at the start. Its exception must come out
    // once, through the application's handler, with the event loop still working.
    QTest::keyClick(player_, Qt::Key_Space);
    QCOMPARE(reported_, QStringList{QStringLiteral("EMCIDeviceError: No MCI device open")});
}

// Like a partly copied file: what is there plays, and the end is an end.
void TestMediaPlayer::fileCutAfterItsHeaderPlaysToItsEnd()
{
    makeScreen();
    player_->setFileName(file("cut-in-data.wmv"));
    player_->Open();
    player_->Play();
    // Reaching mpStopped shows the missing remainder is taken as the end of the stream, not as an
    // error that closes the device.
    QTRY_COMPARE_WITH_TIMEOUT(player_->Mode(), TMPModes::mpStopped, kPatience);
    QVERIFY(player_->isOpen());
}

void TestMediaPlayer::playWithNothingOpenThrows()
{
    // Has no parent, display or file name, so what is raised can only come from there being no
    // open device.
    TMediaPlayer player;
    try {
        player.Play();
        QFAIL("Play did not throw");
    } catch (const EMCIDeviceError& e) {
        QCOMPARE(e.message(), QStringLiteral("No MCI device open"));
    }
    // Through the keys, the error goes to the application's handler.
    QTest::keyClick(&player, Qt::Key_Space);
    QCOMPARE(reported_, QStringList{QStringLiteral("EMCIDeviceError: No MCI device open")});
}

void TestMediaPlayer::soundOnlyPlaysWithoutPicture()
{
    makeScreen();
    player_->setFileName(file("sound.wmv"));
    player_->Open();
    // The panel is set as display with its full area, so the panel stays bare only because the
    // medium has no picture. The position passing 500 shows that it plays all the same.
    player_->setDisplayRect(panel_->ClientRect());
    QVERIFY(!panel_->hasPicture());
    player_->Play();
    QCOMPARE(player_->Mode(), TMPModes::mpPlaying);
    QTRY_VERIFY_WITH_TIMEOUT(player_->Position() >= 500, kPatience);
    QVERIFY(!panel_->hasPicture());
}

void TestMediaPlayer::endOfStreamAndAutoRewind_data()
{
    QTest::addColumn<bool>("autoRewind");
    QTest::newRow("AutoRewind on: plays again from the start") << true;
    QTest::newRow("AutoRewind off: stays at the end") << false;
}

void TestMediaPlayer::endOfStreamAndAutoRewind()
{
    QFETCH(bool, autoRewind);
    makeScreen();
    player_->setAutoRewind(autoRewind);
    player_->setFileName(file("av.wmv"));
    player_->Open();
    // Leaves some 400 ms of the 3 s to play, so the end comes soon but Play still has something to
    // run through.
    player_->setPosition(2600);
    player_->Play();
    QTRY_COMPARE_WITH_TIMEOUT(player_->Mode(), TMPModes::mpStopped, kPatience);
    // The end of the stream leaves the device open, standing at the end.
    QVERIFY(player_->isOpen());
    QCOMPARE(player_->Position(), player_->Length());
    QVERIFY(panel_->hasPicture());

    player_->Play();
    if (autoRewind) {
        // Playing with the position at 0 shows the rewind. The later checks make sure it truly
        // runs from there, since a Play at the end would be over at once, as in the other branch.
        QCOMPARE(player_->Mode(), TMPModes::mpPlaying);
        QCOMPARE(player_->Position(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(player_->Position() > 0, kPatience);
        QCOMPARE(player_->Mode(), TMPModes::mpPlaying);
    } else {
        QCOMPARE(player_->Mode(), TMPModes::mpStopped);
        QVERIFY(letTimePass(300));
        QCOMPARE(player_->Mode(), TMPModes::mpStopped);
        QCOMPARE(player_->Position(), player_->Length());
    }
    QCOMPARE(player_->Error(), 0);
}

void TestMediaPlayer::keyboard_data()
{
    // Each letter in keys is one key press: S for Space, R for Right, L for Left. The selection
    // starts on Play and the first S usually sets the media going, so that a later press has
    // something to pause or stop.
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<TMPModes>("mode");
    const QStringList all{"btPlay", "btPause", "btStop"};
    QTest::newRow("Space presses Play") << all << "S" << TMPModes::mpPlaying;
    QTest::newRow("Space again keeps playing") << all << "SS" << TMPModes::mpPlaying;
    QTest::newRow("Right, Space pauses") << all << "SRS" << TMPModes::mpPaused;
    QTest::newRow("Space on Pause again resumes") << all << "SRSS" << TMPModes::mpPlaying;
    QTest::newRow("Right twice, Space stops") << all << "SRRS" << TMPModes::mpStopped;
    // Four Rights from Play pass Pause and stay on Stop. Were the selection to wrap round three
    // buttons, the fourth would land on Pause and the mode would be mpPaused.
    QTest::newRow("Right stops at the last button") << all << "SRRRRS" << TMPModes::mpStopped;
    QTest::newRow("Left stops at the first button") << all << "LLS" << TMPModes::mpPlaying;
    QTest::newRow("Right, Left, Space is Play") << all << "SRLS" << TMPModes::mpPlaying;
    // Pause stays visible but is disabled. Right still selects it and Space does nothing there; if
    // Right passed over it, Space would press Stop and the mode would be mpStopped.
    QTest::newRow("a disabled button does nothing") << QStringList{"btPlay", "btStop"} << "SRS" << TMPModes::mpPlaying;
}

void TestMediaPlayer::keyboard()
{
    QFETCH(QStringList, enabled);
    QFETCH(QString, keys);
    QFETCH(TMPModes, mode);
    makeScreen();
    Components ctx;
    // Exactly these three are visible, in this order, so the number of Rights in a row tells which
    // button is reached.
    QVERIFY(player_->readStoredProperty("VisibleButtons", setOf({"btPlay", "btPause", "btStop"}), ctx));
    QVERIFY(player_->readStoredProperty("EnabledButtons", setOf(enabled), ctx));
    player_->setFileName(file("av.wmv"));
    player_->Open();
    player_->setFocus();
    for (QChar k : keys)
        QTest::keyClick(player_, k == 'S' ? Qt::Key_Space : k == 'R' ? Qt::Key_Right : Qt::Key_Left);
    QCOMPARE(player_->Mode(), mode);
    QVERIFY(reported_.isEmpty());

    // The device does what the mode says: only playing moves the position.
    const qint64 before = player_->Position();
    // The mode alone could be right while the device did something else, so the position is
    // compared across a stretch of media time: it must grow when playing and must not when paused
    // or stopped.
    QVERIFY(letTimePass(300));
    QCOMPARE(player_->Position() > before, mode == TMPModes::mpPlaying);
    if (mode == TMPModes::mpStopped)
        QCOMPARE(player_->Position(), 0);
}

// ---- the player's own logic, over the mock ----------------------------------

void TestMediaPlayer::openErrorText_data()
{
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<QByteArray>("fileName");
    QTest::addColumn<QString>("raised");
    QTest::addColumn<QString>("names");
    QTest::newRow("the media system's text")
        << "Cannot open the file" << QByteArray("/course/image/flash/ptdh.wmv") << "Cannot open the file"
        << "/course/image/flash/ptdh.wmv";
    // An empty text from the media system is replaced, so the user does not get an error without
    // words.
    QTest::newRow("no text") << "" << QByteArray("/v.wmv") << "Unknown error code"
                             << "/v.wmv";
    // The error names the file with forward slashes although the property holds backslashes.
    QTest::newRow("named as it is read") << "No file" << QByteArray("/course\\image\\flash\\ptdh.wmv") << "No file"
                                         << "/course/image/flash/ptdh.wmv";
}

void TestMediaPlayer::openErrorText()
{
    QFETCH(QString, thrown);
    QFETCH(QByteArray, fileName);
    QFETCH(QString, raised);
    QFETCH(QString, names);
    MockMediaSystem media;
    makeScreen(&media);
    player_->setFileName(fileName);
    // Set after the player exists and just before Open, so it is this Open that fails.
    media.failNextOpen(thrown);
    try {
        player_->Open();
        QFAIL("Open did not throw");
    } catch (const EMCIDeviceError& e) {
        QCOMPARE(e.message(), raised);
        QCOMPARE(e.fileName(), names);
    }
    QVERIFY(!player_->isOpen());
    QVERIFY(!panel_->hasPicture());
}

void TestMediaPlayer::openPassesBytesAndClosesFirst()
{
    MockMediaSystem media;
    makeScreen(&media);
    // Backslashes and bytes that are not UTF-8 must come through FileName and reach the media
    // system unchanged; turning the separators round is left to what lies behind the player.
    const QByteArray first = "C:\\course\\image\\flash\\\xb2\xe2.wmv";
    player_->setFileName(first);
    QCOMPARE(player_->FileName(), first);
    player_->Open();
    player_->setFileName("/b.wmv");
    player_->Open();
    QCOMPARE(media.paths, (QList<QByteArray>{first, "/b.wmv"}));
    // The first entry belongs to the first Open and is left out. What follows must show the old
    // device closed before the new one is opened, so that two are not open together.
    QCOMPARE(media.calls.mid(1), (QStringList{"close", "open /b.wmv"}));
    QVERIFY(panel_->hasPicture());

    player_->Close();
    QVERIFY(!panel_->hasPicture());
    QCOMPARE(player_->Mode(), TMPModes::mpNotReady);
}

void TestMediaPlayer::failingCommandsAreKept()
{
    MockMediaSystem media;
    // Set before Open, so the device that Open creates refuses to play. No file name is needed, as
    // the mock reads no file.
    media.script.playResult = 7;
    media.script.errorText = "The device is busy";
    makeScreen(&media);
    player_->Open();
    player_->Play();  // not raised
    QCOMPARE(player_->Error(), 7);
    QCOMPARE(player_->ErrorMessage(), QStringLiteral("The device is busy"));

    // The device is open by now, so its own script is changed. The next Play then shows that a
    // command that succeeds puts the error back to 0, and Stop that a code without text still gets
    // a message.
    media.device->script.playResult = 0;
    media.device->script.errorText.clear();
    media.device->script.stopResult = 9;
    player_->Play();
    QCOMPARE(player_->Error(), 0);
    player_->Stop();
    QCOMPARE(player_->Error(), 9);
    QCOMPARE(player_->ErrorMessage(), QStringLiteral("Unknown error code"));
}

void TestMediaPlayer::displayThatCannotTakeAPicture()
{
    MockMediaSystem media;
    makeScreen(&media);
    // A child of the window but a local object: it goes at the end of this function, before
    // cleanup deletes the window, and so is not deleted by its parent.
    QWidget plain(screen_.get());
    player_->setDisplay(&plain);
    player_->Open();  // not raised
    QVERIFY(player_->isOpen());
    QVERIFY(player_->Error() != 0);
    QVERIFY(!player_->ErrorMessage().isEmpty());
    // The unfit display is dropped, but the device stays open and can be played; the failure shows
    // only in Error and ErrorMessage.
    QCOMPARE(player_->Display(), nullptr);
    player_->Play();
    QCOMPARE(player_->Mode(), TMPModes::mpPlaying);
}

void TestMediaPlayer::displayChangedWhileOpen()
{
    MockMediaSystem media;
    QImage red(32, 24, QImage::Format_RGB32), green(32, 24, QImage::Format_RGB32);
    red.fill(Qt::red);
    green.fill(Qt::green);
    media.script.frames = {red, green};
    makeScreen(&media);
    // If this rectangle were remembered, the picture would cover just the corner and the pixel at
    // 700, 500 below would not be red.
    player_->setDisplayRect(QRect(0, 0, 10, 10));  // nothing open: no effect
    player_->Open();
    QCOMPARE(panel_->grab().toImage().pixel(700, 500), QColor(Qt::red).rgb());

    // Onto the player itself: the panel loses the picture, the player draws it.
    player_->setDisplay(player_);
    QVERIFY(!panel_->hasPicture());
    // The next picture in the script is the green one, so green on the player proves that new
    // pictures follow the display. The player is 85 x 30, and 40, 15 is about its middle.
    media.device->nextFrame();
    QCOMPARE(player_->grab().toImage().pixel(40, 15), QColor(Qt::green).rgb());

    // No further picture is asked for, so the green on the panel must be the current one, drawn
    // again on the new display.
    player_->setDisplay(panel_);
    player_->setDisplayRect(QRect(0, 0, 400, 300));
    const QImage face = panel_->grab().toImage();
    QCOMPARE(face.pixel(200, 150), QColor(Qt::green).rgb());
    QVERIFY(face.pixel(600, 450) != QColor(Qt::green).rgb());
}

void TestMediaPlayer::storedProperties_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<StoredValue>("value");
    // What readStoredProperty returns: false means the name is not one it handles, which is not an
    // error. For the rows that throw, the name is known and the value is what is refused, so this
    // column is not compared there.
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("throws");
    QTest::newRow("VisibleButtons") << "VisibleButtons" << setOf({"btPlay", "btEject"}) << true << false;
    QTest::newRow("a button that does not exist") << "EnabledButtons" << setOf({"btPlay", "btFast"}) << true << true;
    QTest::newRow("buttons not as a set") << "ColoredButtons" << ident("btPlay") << true << true;
    QTest::newRow("Display names a component") << "Display" << ident("pnl1") << true << false;
    QTest::newRow("Display names nothing") << "Display" << ident("pnl9") << true << true;
    QTest::newRow("AutoRewind") << "AutoRewind" << ident("False") << true << false;
    QTest::newRow("AutoOpen") << "AutoOpen" << ident("False") << true << false;
    QTest::newRow("FileName") << "FileName" << stored(StoredValue::Kind::String, "x.wmv") << true << false;
    QTest::newRow("Left") << "Left" << integer(122) << true << false;
    QTest::newRow("TabOrder") << "TabOrder" << integer(0) << true << false;
    QTest::newRow("unknown") << "Shape" << ident("stCircle") << false << false;
}

void TestMediaPlayer::storedProperties()
{
    QFETCH(QString, name);
    QFETCH(StoredValue, value);
    QFETCH(bool, known);
    QFETCH(bool, throws);
    TMediaPlayer player;
    TPanel panel;
    Components ctx;
    ctx.byName.insert("pnl1", &panel);
    try {
        // A row expected to throw leaves at this call. If it returns instead, the next line fails
        // the row, and the catch does the same for a row that throws when it should not.
        QCOMPARE(player.readStoredProperty(name, value, ctx), known);
        QVERIFY(!throws);
    } catch (const EReadError&) {
        QVERIFY(throws);
        return;
    }
    // Rows without a branch here, such as AutoOpen and TabOrder, check only that the name is
    // accepted. The buttons are held as one bit each, at the place of their enum value.
    if (name == "VisibleButtons")
        QCOMPARE(player.VisibleButtons(), (1u << int(TMPBtnType::btPlay)) | (1u << int(TMPBtnType::btEject)));
    else if (name == "Display")
        QCOMPARE(player.Display(), &panel);
    else if (name == "AutoRewind")
        QVERIFY(!player.AutoRewind());
    else if (name == "FileName")
        QCOMPARE(player.FileName(), QByteArray("x.wmv"));
    else if (name == "Left")
        QCOMPARE(player.x(), 122);
}

// The order of the locals matters: the application needs the platform, and the test's widgets need
// the application, so they are built in this order and destroyed in reverse.
int main(int argc, char** argv)
{
    Platform platform;
    TApplication app("test_mediaplayer", platform);
    TestMediaPlayer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_mediaplayer.moc"
