// Runs tavrin-make-course and checks what it writes: the files, the movies'
// buttons against layout.h, the colours against palette.h, and the media.
#include <QtTest>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <set>

#include "tools/democourse/layout.h"
#include "tools/democourse/palette.h"
#include "tools/swfreader.h"

using namespace tavrin::democourse;

namespace {

// Passed to the tool in initTestCase and expected again in the "intro" row of media_data. At the
// 25 frames a second that media() assumes, 3 seconds make 75 frames.
constexpr int kVideoSeconds = 3;
// The 16 bytes an ASF file must begin with. In the file an eight-byte size follows them, which
// brokenFixtures reads.
const QByteArray kAsfGuid = QByteArray::fromHex("3026B2758E66CF11A6D900AA0062CE6C");

// The default exit code of -1 stands for a run that did not finish normally, so a test that
// expects 0, 1 or 2 fails on it.
struct Run {
    int exitCode = -1;
    QString err;
};

// In workDir, where relative output paths would land.
Run runTool(const QStringList& args, const QString& workDir = {})
{
    // If the tool can't start or runs over two minutes, the default Run comes back with an empty
    // err. The destructor of QProcess kills a process that is still running, so a hung tool
    // doesn't outlive the call.
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(TAVRIN_MAKE_COURSE), args);
    if (!p.waitForFinished(120000))
        return {};
    // After a crash exitCode() has no meaning, so the exit status is looked at first and a crash
    // becomes -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

// A file that can't be opened reads as empty. The caller's own comparison then fails, or
// decodeFile throws because the header is cut short.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

swfread::Movie decodeFile(const QString& path)
{
    const QByteArray data = readAll(path);
    return swfread::decode(std::vector<uint8_t>(data.begin(), data.end()));
}

// The form is lower case with two digits a channel, so 1, 2, 3 gives "#010203". pages() searches
// the HTML for this very text, so padding and case matter, not just the value.
QString qcolor(int r, int g, int b)
{
    return QString::asprintf("#%02x%02x%02x", r, g, b);
}
QString qcolor(Rgb c)
{
    return qcolor(c.r, c.g, c.b);
}
QString qcolor(swfread::Color c)
{
    return qcolor(c.r, c.g, c.b);
}

// The colour a user sees at the sample point: the topmost plain rectangle there.
QString colorAt(const swfread::Movie& m, Point p)
{
    // Later matches overwrite earlier ones, so the result is the topmost rectangle only as long as
    // the file places things in rising depth. The background is the starting value and shows
    // through where no rectangle covers the point.
    QString seen = m.backgrounds.empty() ? QString() : qcolor(m.backgrounds.back());
    for (const swfread::Placement& place : m.placements) {
        // Placements also show texts and buttons. Their ids are not in the shape map, so they are
        // passed over here; the buttons are looked at after the loop.
        const auto shape = m.shapes.find(place.id);
        if (shape == m.shapes.end())
            continue;
        const swfread::Bounds& b = shape->second.bounds;
        // Shape bounds are relative to the placement and both are in twips, 20 to the pixel. A
        // placement at 2000 with bounds from 0 to 3000 gives x = 100 and width 150, which covers
        // the pixels 100 to 249.
        const QRect r((place.x + b.xMin) / 20, (place.y + b.yMin) / 20, (b.xMax - b.xMin) / 20, (b.yMax - b.yMin) / 20);
        if (r.contains(p.x, p.y))
            seen = qcolor(shape->second.fills.at(0));
    }
    // A button over the sample point hides the colour there. The text returned can't equal a
    // "#rrggbb" string, so the caller's comparison fails and its message tells why.
    for (const swfread::StageButton& b : swfread::stageButtons(m))
        if (QRect(b.x, b.y, b.w, b.h).contains(p.x, p.y))
            return QString("under a button");
    return seen;
}

QRect qrect(const Box& b)
{
    return QRect(b.x, b.y, b.w, b.h);
}

// The stream counts and the duration start at -1, meaning not found out. That keeps a file that
// never got as far as PAUSED apart from one that has 0 video streams.
struct MediaInfo {
    int video = -1, audio = -1;
    double seconds = -1;  // the container's duration
    int videoFrames = 0;
    double videoEnd = 0, audioEnd = 0;  // end of the last decoded frame and sound buffer
    QString error;
};

// The sinks' handoff callbacks fill this on GStreamer's streaming threads while probe() waits on
// the bus, hence the atomics.
struct Decoded {
    std::atomic<int> frames{0};
    std::atomic<GstClockTime> videoEnd{0}, audioEnd{0};
};

// Keeps the latest end seen. The compare and the store are two steps, which is enough because each
// end is written from one sink only. A buffer without a timestamp is skipped; one without a
// duration counts as ending where it starts.
void onBuffer(GstBuffer* buffer, std::atomic<GstClockTime>& end)
{
    if (!GST_BUFFER_PTS_IS_VALID(buffer))
        return;
    const GstClockTime stop = GST_BUFFER_PTS(buffer)
                              + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
    if (stop > end)
        end = stop;
}
// The parameters must match the "handoff" signal of fakesink, since G_CALLBACK casts away the type
// and the compiler can't check it.
void onVideo(GstElement*, GstBuffer* buffer, GstPad*, gpointer data)
{
    auto* d = static_cast<Decoded*>(data);
    ++d->frames;
    onBuffer(buffer, d->videoEnd);
}
void onAudio(GstElement*, GstBuffer* buffer, GstPad*, gpointer data)
{
    onBuffer(buffer, static_cast<Decoded*>(data)->audioEnd);
}

// Plays the file as fast as it decodes, into fake sinks, to its end.
MediaInfo probe(const QString& path)
{
    MediaInfo info;
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    if (!playbin) {
        info.error = "no playbin";
        return info;
    }
    // The callbacks keep a pointer to this local, so the pipeline has to be stopped before the
    // function returns.
    Decoded decoded;
    GstElement* videoSink = gst_element_factory_make("fakesink", nullptr);
    GstElement* audioSink = gst_element_factory_make("fakesink", nullptr);
    // Without sync the sink doesn't wait for the clock, so a file takes only its decoding time.
    // fakesink emits "handoff" only when signal-handoffs is on; without it the counters would stay
    // at 0.
    g_object_set(videoSink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    g_object_set(audioSink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    g_signal_connect(videoSink, "handoff", G_CALLBACK(onVideo), &decoded);
    g_signal_connect(audioSink, "handoff", G_CALLBACK(onAudio), &decoded);
    gchar* uri = gst_filename_to_uri(QFile::encodeName(path).constData(), nullptr);
    // playbin takes over the two new sinks, so they go with it and are not released here. The URI
    // string is still ours and is freed next.
    g_object_set(playbin, "uri", uri, "video-sink", videoSink, "audio-sink", audioSink, nullptr);
    g_free(uri);

    GstBus* bus = gst_element_get_bus(playbin);
    // Waits up to 60 seconds for the given message or an error, whichever comes first, and drops
    // other messages on the way. It returns true only for the wanted message; otherwise info.error
    // says what happened.
    auto waitFor = [&](GstMessageType type) {
        GstMessage* msg = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                     static_cast<GstMessageType>(type | GST_MESSAGE_ERROR));
        // Worked out before the message is released below, as its type can't be read after that.
        bool ok = msg && GST_MESSAGE_TYPE(msg) == type;
        if (msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
            GError* e = nullptr;
            gst_message_parse_error(msg, &e, nullptr);
            info.error = QString::fromUtf8(e->message);
            g_clear_error(&e);
        } else if (!msg) {
            info.error = "timed out";
        }
        if (msg)
            gst_message_unref(msg);
        return ok;
    };

    // PAUSED makes the pipeline open the file and decode up to the first buffers. ASYNC_DONE
    // reports that this is finished, and from then on the stream counts and the duration can be
    // asked for. On an error the playing part is skipped and the -1 defaults stay.
    gst_element_set_state(playbin, GST_STATE_PAUSED);
    if (waitFor(GST_MESSAGE_ASYNC_DONE)) {
        gint nVideo = 0, nAudio = 0;
        g_object_get(playbin, "n-video", &nVideo, "n-audio", &nAudio, nullptr);
        info.video = nVideo;
        info.audio = nAudio;
        gint64 duration = 0;
        // If the query fails, seconds stays at -1 and the duration check in media() fails.
        if (gst_element_query_duration(playbin, GST_FORMAT_TIME, &duration))
            info.seconds = double(duration) / GST_SECOND;
        gst_element_set_state(playbin, GST_STATE_PLAYING);
        // The result isn't needed: an error or a timeout while playing is already in info.error,
        // which the tests check.
        waitFor(GST_MESSAGE_EOS);
    }
    // Going to NULL ends the streaming threads. It must come before the counters are read, so that
    // they are final, and before decoded goes out of scope.
    gst_element_set_state(playbin, GST_STATE_NULL);
    info.videoFrames = decoded.frames;
    // Clock times are in nanoseconds. A last frame starting at 2.96 s and lasting 0.04 s ends at
    // 3000000000, which becomes 3.0.
    info.videoEnd = double(decoded.videoEnd) / GST_SECOND;
    info.audioEnd = double(decoded.audioEnd) / GST_SECOND;
    gst_object_unref(bus);
    gst_object_unref(playbin);
    return info;
}

}  // namespace

// initTestCase writes one course into dir_, and the tests of the course's contents only read it.
// Tests that need other arguments run the tool again into a temporary folder of their own, so they
// don't disturb the shared course.
class TestDemoCourse : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The "image" folder inside dir_, set once the tool has succeeded.
    QString image_;

private slots:
    // Qt Test runs this before the other tests and skips them if it fails, so they can rely on the
    // course being there. gst_init has to come before probe() makes its first element.
    void initTestCase()
    {
        gst_init(nullptr, nullptr);
        QVERIFY(dir_.isValid());
        const Run run = runTool({dir_.path(), "--video-seconds", QString::number(kVideoSeconds)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        image_ = dir_.filePath("image");
    }

    void writesExactlyTheCourseFiles()
    {
        // Every file of the course, below image/.
        QStringList expected;
        // The list has backslashes and a leading folder, which section() cuts off: a\b\c.swf
        // becomes b/c.swf, the form relativeFilePath() gives below.
        for (const char* file : tavrin::content::kContentFiles)
            expected << QString::fromLatin1(file).section('\\', 1).replace('\\', '/');

        // The iterator promises no order, so both lists are sorted. Comparing them whole finds a
        // surplus file as well as a missing one.
        QStringList found;
        QDirIterator it(image_, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(image_).relativeFilePath(it.next());
        expected.sort();
        found.sort();
        QCOMPARE(found, expected);
    }

    void screensHaveDistinctColours()
    {
        std::vector<std::pair<QString, Rgb>> colours{{"menu", menuColor()}};
        for (int n = 1; n <= kLessonCount; ++n) {
            colours.push_back({QString("lesson %1").arg(n), lessonColor(n)});
            for (int p = 1; p <= pageCount(n); ++p)
                colours.push_back({QString("page %1-%2").arg(n).arg(p), pageColor(n, p)});
        }
        // One menu, 13 lessons and 45 pages. The fixed number keeps the pair check from passing on
        // a shorter list.
        QCOMPARE(colours.size(), size_t(59));
        for (size_t i = 0; i < colours.size(); ++i)
            for (size_t j = i + 1; j < colours.size(); ++j) {
                const Rgb a = colours[i].second, b = colours[j].second;
                // The distance is the largest difference in one channel. (10, 20, 30) and (10, 45,
                // 28) differ by 0, 25 and 2, so their distance is 25 and they pass.
                const int distance = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                QVERIFY2(distance >= 20, qPrintable(colours[i].first + " and " + colours[j].first + " look alike"));
            }
    }

    void menu()
    {
        const swfread::Movie m = decodeFile(image_ + "/flash/zym.swf");
        QCOMPARE(qcolor(m.backgrounds.at(0)), qcolor(menuColor()));
        // Reading the colour at the sample point, on top of the background tag, makes sure that no
        // button and no rectangle of another colour covers it.
        QCOMPARE(colorAt(m, kBackgroundSample), qcolor(menuColor()));
        bool hasTitle = false;
        for (const auto& [id, text] : m.texts)
            hasTitle |= text.text == "Quenmor";
        QVERIFY(hasTitle);

        // The menu screen's commands: the lessons in order, then exit last.
        QStringList commands(kLessonCount + 1);
        // Lesson n goes to index n - 1 and exit to the last index, whatever order the table has.
        // The buttons of the movie are then compared by index, so their order in the file counts.
        for (const tavrin::MenuCommand& row : tavrin::menuCommands())
            commands[row.action == tavrin::MenuAction::Exit ? kLessonCount : row.lesson - 1] = QString::fromUtf16(
                row.command);
        const std::vector<swfread::StageButton> buttons = swfread::stageButtons(m);
        QCOMPARE(int(buttons.size()), commands.size());
        for (int i = 0; i < commands.size(); ++i) {
            const swfread::StageButton& b = buttons[size_t(i)];
            QCOMPARE(QString::fromStdString(b.command), commands[i]);
            QVERIFY(b.args.empty());
            QCOMPARE(b.conditions, 0x0800);  // on release
            QCOMPARE(QString::fromStdString(b.caption), i < 13 ? QString("Lesson %1").arg(i + 1) : QString("Exit"));
            QCOMPARE(QRect(b.x, b.y, b.w, b.h), qrect(menuButtonRect(i)));
            // The layout itself is checked too: a button must lie wholly on the stage and must not
            // overlap an earlier one. Buttons that only touch don't intersect, as QRect(0, 0, 10,
            // 10) ends at pixel 9.
            QVERIFY(QRect(0, 0, kStageWidth, kStageHeight).contains(qrect(menuButtonRect(i))));
            for (int j = 0; j < i; ++j)
                QVERIFY(!qrect(menuButtonRect(i)).intersects(qrect(menuButtonRect(j))));
        }
    }

    void lesson_data()
    {
        QTest::addColumn<int>("lesson");
        QTest::addColumn<QStringList>("sections");
        // The lesson screen's section codes of each lesson's unit.
        for (int n = 1; n <= kLessonCount; ++n) {
            QStringList sections;
            // Rows without a page belong to no unit and are left out. The commands "back" and
            // "exit" are added in lesson().
            for (const tavrin::LessonCommand& row : tavrin::lessonCommands())
                if (row.page && row.page->unit == n)
                    sections << QString::fromUtf16(row.command);
            QTest::addRow("%02d.swf", n) << n << sections;
        }
    }
    void lesson()
    {
        QFETCH(int, lesson);
        QFETCH(QStringList, sections);
        const swfread::Movie m = decodeFile(image_ + QString::asprintf("/flash/%02d.swf", lesson));
        QCOMPARE(qcolor(m.backgrounds.at(0)), qcolor(lessonColor(lesson)));
        QCOMPARE(colorAt(m, kBackgroundSample), qcolor(lessonColor(lesson)));
        bool hasTitle = false;
        for (const auto& [id, text] : m.texts)
            hasTitle |= QString::fromStdString(text.text) == QString("Lesson %1").arg(lesson);
        QVERIFY(hasTitle);

        // Unlike in the menu, the buttons may come in another order: each is looked up by its
        // command, and only the number must agree with this list.
        const QStringList commands = QStringList{"back", "exit"} + sections;
        const std::vector<swfread::StageButton> buttons = swfread::stageButtons(m);
        QCOMPARE(int(buttons.size()), commands.size());
        const QRect pageArea = qrect(kPageArea);
        for (const swfread::StageButton& b : buttons) {
            const QString command = QString::fromStdString(b.command);
            QVERIFY2(commands.contains(command), qPrintable(command));
            QVERIFY(b.args.empty());
            const QRect r(b.x, b.y, b.w, b.h);
            // value() throws if the layout knows no place for the command, which ends the test
            // instead of comparing with a made-up rectangle.
            QCOMPARE(r, qrect(lessonButtonRect(lesson, b.command).value()));
            QVERIFY2(!r.intersects(pageArea), qPrintable(command + " lies under the page"));
            QVERIFY(QRect(0, 0, kStageWidth, kStageHeight).contains(r));
            // A section code has the unit before the dash and the page after it, so "3-2" is
            // captioned "Page 2".
            const QString caption = command == "back"   ? "Back"
                                    : command == "exit" ? "Exit"
                                                        : "Page " + command.section('-', 1);
            QCOMPARE(QString::fromStdString(b.caption), caption);
        }
        // An unknown command must give no rectangle at all, not some default place.
        QVERIFY(!lessonButtonRect(lesson, "99-9").has_value());
    }

    void pages()
    {
        int checked = 0;
        for (int unit = 1; unit <= kLessonCount; ++unit)
            for (int page = 1; page <= pageCount(unit); ++page) {
                // A missing page reads as empty text and fails at the heading check below.
                const QString html = QString::fromUtf8(
                    readAll(image_ + QString("/web/unit%1/index%2.html").arg(unit).arg(page)));
                // The dash must stand in the file as the UTF-8 character itself; an HTML entity
                // would not match.
                const QString heading = QString("Unit %1 \u2014 Page %2").arg(unit).arg(page);
                QVERIFY2(html.contains("<h1>" + heading + "</h1>"), qPrintable(heading));
                QVERIFY(html.contains("<meta charset=\"utf-8\">"));
                QVERIFY(html.contains("background: " + qcolor(pageColor(unit, page)) + ";"));
                QVERIFY2(!html.contains("src=") && !html.contains("href="), "a page must stand alone");
                ++checked;
            }
        // Without the total, a pageCount() that returned 0 would let the loops pass with nothing
        // checked.
        QCOMPARE(checked, 45);
    }

    void media_data()
    {
        // The video and audio columns are numbers of streams, not flags, and file is relative to
        // the folder given to the tool.
        QTest::addColumn<QStringList>("args");  // run into a fresh folder; empty: the course of initTestCase
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("video");
        QTest::addColumn<int>("audio");
        QTest::addColumn<double>("seconds");
        QTest::newRow("intro") << QStringList() << "image/flash/ptdh.wmv" << 1 << 1 << double(kVideoSeconds);
        QTest::newRow("intro, no video") << QStringList{"--video-seconds", "2", "--no-video"} << "image/flash/ptdh.wmv" << 0
                                         << 1 << 2.0;
        QTest::newRow("fixture, audio only") << QStringList{"--fixtures"} << "audio-only.wmv" << 0 << 1 << 2.0;
    }
    void media()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        QFETCH(int, video);
        QFETCH(int, audio);
        QFETCH(double, seconds);
        // Declared out here, not inside the if, because the folder is deleted with the object and
        // probe() still has to read from it.
        QTemporaryDir fresh;
        QString root = dir_.path();
        if (!args.isEmpty()) {
            root = fresh.path();
            // The two modes take their folder in different places: after --fixtures, but before
            // the options of a course.
            const QStringList full = args.first() == "--fixtures" ? QStringList{"--fixtures", root}
                                                                  : QStringList{root} + args;
            const Run run = runTool(full);
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        }
        const QString path = root + "/" + file;
        QCOMPARE(readAll(path).left(16), kAsfGuid);
        const MediaInfo info = probe(path);
        QVERIFY2(info.error.isEmpty(), qPrintable(info.error));
        QCOMPARE(info.video, video);
        QCOMPARE(info.audio, audio);
        // The duration the container states gets more leeway, half a second, than the ends of the
        // decoded streams below, which must come within 0.2.
        QVERIFY2(std::abs(info.seconds - seconds) < 0.5, qPrintable(QString::number(info.seconds)));
        // Every frame and all the sound decode, not just the headers.
        const int frames = video ? int(seconds * 25) : 0;
        // One frame more or less is allowed: 3 seconds expect 75, so 74 to 76 pass. Without video
        // the expected number is 0, and videoEnd is not looked at.
        QVERIFY2(std::abs(info.videoFrames - frames) <= 1, qPrintable(QString::number(info.videoFrames)));
        if (video)
            QVERIFY2(std::abs(info.videoEnd - seconds) < 0.2, qPrintable(QString::number(info.videoEnd)));
        QVERIFY2(std::abs(info.audioEnd - seconds) < 0.2, qPrintable(QString::number(info.audioEnd)));
    }

    void brokenFixtures()
    {
        QTemporaryDir fresh;
        const Run run = runTool({"--fixtures", fresh.path()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(QFileInfo(fresh.filePath("empty.wmv")).size(), 0);
        const QByteArray truncated = readAll(fresh.filePath("truncated.wmv"));
        // The cut file must still start like a real one, so that what is broken is its length and
        // not its type.
        QCOMPARE(truncated.size(), 1000);
        QCOMPARE(truncated.left(16), kAsfGuid);
        const QByteArray text = readAll(fresh.filePath("text.wmv"));
        QVERIFY(!text.isEmpty() && !text.startsWith(kAsfGuid));
        // Its ASF header object is whole; the cut falls in the data. GStreamer
        // may stall on such a file instead of failing, so it is not probed here.
        quint64 headerSize = 0;
        // The size is a little-endian 64-bit number at bytes 16 to 23, so the loop starts at the
        // highest byte. 5E 01 and six zeros give 0x015E, which is 350. The cast to quint8 matters:
        // a negative char would be sign-extended and set the upper bits.
        for (int i = 7; i >= 0; --i)
            headerSize = headerSize << 8 | quint8(truncated[16 + i]);
        // An ASF header object takes 30 bytes before its first inner object, and its size counts
        // from the start of the file. Below 1000 it therefore ends inside the truncated file.
        QVERIFY(headerSize > 30 && headerSize < 1000);
        for (const char* name : {"empty.wmv", "text.wmv"})
            QVERIFY2(!probe(fresh.filePath(name)).error.isEmpty(), name);
        // The three broken files and audio-only.wmv, which media() plays.
        QCOMPARE(QDir(fresh.path()).entryList(QDir::Files).size(), 4);  // no leftovers
    }

    void fixtureMovie()
    {
        QTemporaryDir fresh;
        // The folder "sub" doesn't exist yet, so the tool has to create it.
        const QString out = fresh.filePath("sub/fixture.swf");
        // Each --frame-command takes two values and gets a frame of its own, in the order given.
        // The third one checks that text beyond ASCII gets from the command line into the movie.
        const Run run = runTool({"--fixture-movie", out, "--frame-command", "first", "a b", "--frame-command", "second", "",
                                 "--frame-command", "dritte", "ü, ö"});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const swfread::Movie m = decodeFile(out);
        QCOMPARE(m.header.frameCount, 3);
        QCOMPARE(int(m.frames.size()), 3);
        QCOMPARE(m.frames[0], (swfread::Actions{"fscommand(first,a b)"}));
        QCOMPARE(m.frames[1], (swfread::Actions{"fscommand(second,)"}));
        // Only the last frame stops the movie; a stop on an earlier one would keep the later
        // commands from running.
        QCOMPARE(m.frames[2], (swfread::Actions{"fscommand(dritte,ü, ö)", "stop"}));
        const std::vector<swfread::StageButton> buttons = swfread::stageButtons(m);
        QCOMPARE(buttons.size(), size_t(1));
        QCOMPARE(QString::fromStdString(buttons[0].command), QStringLiteral("clicked"));
        QCOMPARE(QString::fromStdString(buttons[0].args), QStringLiteral("button"));
        const QRect r(buttons[0].x, buttons[0].y, buttons[0].w, buttons[0].h);
        QCOMPARE(r, qrect(kFixtureButton));
        // The frame is in twips, so dividing by 40 gives the middle in pixels: 20480 / 40 = 512. A
        // click at the centre of the stage thus hits the button.
        QVERIFY(r.contains(m.header.frame.xMax / 40, m.header.frame.yMax / 40));
    }

    void fixtureMovieWithoutCommands()
    {
        QTemporaryDir fresh;
        const QString out = fresh.filePath("still.swf");
        QCOMPARE(runTool({"--fixture-movie", out}).exitCode, 0);
        const swfread::Movie m = decodeFile(out);
        QCOMPARE(m.header.frameCount, 1);
        QCOMPARE(m.frames[0], (swfread::Actions{"stop"}));
    }

    void help()
    {
        // Started directly because runTool keeps only the error output, and the help has to come
        // on standard output.
        QProcess p;
        p.start(QStringLiteral(TAVRIN_MAKE_COURSE), {"--help"});
        QVERIFY(p.waitForFinished());
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        for (const char* option : {"--video-seconds", "--no-video", "--fixture-movie", "--frame-command", "--fixtures"})
            QVERIFY2(out.contains(option), option);
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Exit code 2 goes with wrong arguments, and the message must name the culprit or what is
        // lacking.
        QTest::newRow("nothing") << QStringList() << 2 << "no arguments";
        QTest::newRow("no folder") << QStringList{"--no-video"} << 2 << "no output folder";
        QTest::newRow("seconds missing") << QStringList{"out", "--video-seconds"} << 2 << "needs a value";
        QTest::newRow("seconds not a number") << QStringList{"out", "--video-seconds", "abc"} << 2 << "'abc'";
        QTest::newRow("zero seconds") << QStringList{"out", "--video-seconds", "0"} << 2 << "'0'";
        QTest::newRow("unknown option") << QStringList{"out", "--bogus"} << 2 << "'--bogus'";
        QTest::newRow("two folders") << QStringList{"a", "b"} << 2 << "'b'";
        QTest::newRow("movie without file") << QStringList{"--fixture-movie"} << 2 << "needs an output file";
        QTest::newRow("command without args") << QStringList{"--fixture-movie", "x.swf", "--frame-command", "only"} << 2
                                              << "needs a command and its arguments";
        QTest::newRow("fixtures without folder") << QStringList{"--fixtures"} << 2 << "exactly one output folder";
        // The arguments are well formed here, but the folder would have to lie below a plain file.
        // That fails while writing, so the code is 1 instead of 2.
        QTest::newRow("folder is a file") << QStringList{"@FILE@/course"} << 1 << "";
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir fresh;
        QFile file(fresh.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The rows are built before the temporary folder exists, so they carry a placeholder that
        // is filled in here.
        for (QString& a : args)
            a.replace("@FILE@", file.fileName());
        // Relative names from the rows, such as "out" or "x.swf", would land in this working
        // folder. The listing at the end then shows that a refused run left nothing behind.
        const Run run = runTool(args, fresh.path());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(QDir(fresh.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"file"});
    }
};

// Sets up a QCoreApplication without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestDemoCourse)
#include "test_democourse.moc"
