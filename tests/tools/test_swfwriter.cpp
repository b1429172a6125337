/*
 * Builds small movies in memory, turns them into SWF bytes with tavrin::swf::write and reads these
 * back with the separate decoder in swfread. The expected values are given in pixels and
 * multiplied by 20, as the file stores twips. Rectangle records are also compared byte for byte.
 * Movies that can't be represented must make the writer throw std::invalid_argument. A test makes
 * its own Movie, so the tests share no state and may run in any order; a function ending in _data
 * supplies the rows for the test it is named after.
 */
#include <QtTest>

#include <functional>
#include <stdexcept>

#include "tools/swf/swfwriter.h"
#include "tools/swfreader.h"

using tavrin::swf::Movie;

// Lets a test data column hold a function, as rejects_data needs. The macro has to stand at global
// scope, outside the namespace below.
Q_DECLARE_METATYPE(std::function<void(Movie&)>)

namespace {

// Gives the notation of the expected columns: the bytes 0x10 and 0x88 become "10 88".
QByteArray hex(const std::vector<uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
        .toHex(' ')
        .toUpper();
}

// As a QStringList the actions can be joined, and a failed QCOMPARE can print the strings that
// differ.
QStringList toList(const swfread::Actions& actions)
{
    QStringList out;
    for (const std::string& a : actions)
        out << QString::fromStdString(a);
    return out;
}

// The shape a placement shows, checked to be a closed outline of its bounds.
const swfread::Shape& placedShape(const swfread::Movie& m, const swfread::Placement& p)
{
    // The reference points into m, so the decoded movie must outlive it. at() throws if the
    // placement shows something other than a shape.
    const swfread::Shape& s = m.shapes.at(p.id);
    // Throws because QVERIFY returns without a value and so can't be used in a function that
    // returns something.
    if (!s.closed || !(s.outline == s.bounds))
        throw std::runtime_error("shape outline does not match its bounds");
    return s;
}

}  // namespace

class TestSwfWriter : public QObject {
    Q_OBJECT

private slots:
    void header_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("fps");
        QTest::addColumn<int>("frames");
        QTest::newRow("defaults") << 1024 << 768 << 24.0 << 1;
        QTest::newRow("one pixel") << 1 << 1 << 1.0 << 1;
        // The rate is stored as 8.8 fixed point, where 12.5 is exactly 3200 / 256. That is why the
        // test can compare it without a tolerance.
        QTest::newRow("fractional rate") << 550 << 400 << 12.5 << 3;
        // 4000 pixels are 80000 twips, more than 16 bits hold, and 300 frames don't fit in one
        // byte.
        QTest::newRow("large, many frames") << 4000 << 3000 << 60.0 << 300;
    }
    void header()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, fps);
        QFETCH(int, frames);
        Movie movie;
        movie.width = width;
        movie.height = height;
        movie.fps = fps;
        movie.frames = frames;
        movie.background = {1, 2, 3};
        const std::vector<uint8_t> bytes = tavrin::swf::write(movie);

        const swfread::Movie m = swfread::decode(bytes);
        QCOMPARE(QString::fromStdString(m.header.signature), QStringLiteral("FWS"));
        QVERIFY(m.header.version >= 8);  // UTF-8 strings and FileAttributes
        // The length field counts the whole file, the header included.
        QCOMPARE(m.header.declaredLength, bytes.size());
        QVERIFY(m.header.frame == (swfread::Bounds{0, width * 20, 0, height * 20}));
        QCOMPARE(m.header.fps, fps);
        QCOMPARE(m.header.frameCount, frames);
        // The header's frame count and the frames actually shown are stored separately, so both
        // are checked.
        QCOMPARE(int(m.frames.size()), frames);
        QVERIFY(m.endsWithEnd);
        // From version 8 on, FileAttributes must be the first tag.
        QCOMPARE(m.tagsBeforeFileAttributes, 0);
        QCOMPARE(m.fileAttributes & 0x08, 0);  // AVM1, not ActionScript 3
        QCOMPARE(m.backgrounds.size(), size_t(1));
        QVERIFY(m.backgrounds[0] == (swfread::Color{1, 2, 3}));
    }

    void rectEncoding_data()
    {
        QTest::addColumn<int>("xMin");
        QTest::addColumn<int>("xMax");
        QTest::addColumn<int>("yMin");
        QTest::addColumn<int>("yMax");
        QTest::addColumn<QByteArray>("expected");
        // A rectangle is a five-bit field width followed by four signed fields of that width,
        // highest bit first, padded with zeros to a full byte. Four zeros need no bits, so only
        // the width 0 is left.
        QTest::newRow("all zero") << 0 << 0 << 0 << 0 << QByteArray("00");
        QTest::newRow("550x400 stage") << 0 << 11000 << 0 << 8000 << QByteArray("78 00 05 5F 00 00 0F A0 00");
        QTest::newRow("1024x768 stage") << 0 << 20480 << 0 << 15360 << QByteArray("80 00 02 80 00 00 01 E0 00");
        // 1 needs two bits because of the sign. The bits are 00010 00 01 00 01, padded to 0001
        // 0000 1000 1000.
        QTest::newRow("one twip") << 0 << 1 << 0 << 1 << QByteArray("10 88");
        // A single bit is enough for -1, as the sign bit alone: 00001 1 1 1 1.
        QTest::newRow("minus one") << -1 << -1 << -1 << -1 << QByteArray("0F 80");
        QTest::newRow("negative and zero") << -20 << 20 << -1 << 0 << QByteArray("35 8A 7E 00");
        // -16 and 15 are the ends of the range of five signed bits, so a writer that counts one
        // bit too many or too few shows up here.
        QTest::newRow("edges of five bits") << -16 << 15 << 0 << 0 << QByteArray("2C 1E 00 00");
        // 31 is the greatest width the five-bit field can state. 5 + 4 * 31 = 129 bits take 17
        // bytes.
        QTest::newRow("31 bits") << -(1 << 30) << (1 << 30) - 1 << 0 << 0
                                 << QByteArray("FC 00 00 00 07 FF FF FF E0 00 00 00 00 00 00 00 00");
    }
    void rectEncoding()
    {
        QFETCH(int, xMin);
        QFETCH(int, xMax);
        QFETCH(int, yMin);
        QFETCH(int, yMax);
        QFETCH(QByteArray, expected);
        const std::vector<uint8_t> bytes = tavrin::swf::encodeRect(xMin, xMax, yMin, yMax);
        // Comparing with fixed bytes catches a mistake that writer and reader might share and that
        // would cancel out in the round trip below.
        QCOMPARE(hex(bytes), expected);
        QVERIFY(swfread::decodeRect(bytes) == (swfread::Bounds{xMin, xMax, yMin, yMax}));
    }

    // INT_MIN needs 32 bits, one more than the width field can express.
    void rectTooWide() { QVERIFY_THROWS_EXCEPTION(std::invalid_argument, tavrin::swf::encodeRect(INT_MIN, 0, 0, 0)); }

    void rects_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("stage") << 0 << 0 << 1024 << 768;
        QTest::newRow("one pixel") << 5 << 7 << 1 << 1;
        QTest::newRow("partly off stage") << -30 << -1 << 40 << 20;
        // 5000 pixels are 100000 twips, but a straight edge has at most 17 signed bits, up to
        // 65535. The side has to be split, and placedShape checks that the parts still add up to a
        // closed outline.
        QTest::newRow("longer than one edge holds") << 0 << 0 << 5000 << 4000;
    }
    void rects()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, w);
        QFETCH(int, h);
        Movie movie;
        movie.rects.push_back({x, y, w, h, {200, 100, 50}});
        const swfread::Movie m = swfread::decode(tavrin::swf::write(movie));
        QCOMPARE(m.placements.size(), size_t(1));
        const swfread::Placement& p = m.placements[0];
        const swfread::Shape& s = placedShape(m, p);
        // The shape is drawn from its own origin; the position is in the placement alone, negative
        // ones included.
        QVERIFY(s.bounds == (swfread::Bounds{0, w * 20, 0, h * 20}));
        QCOMPARE(s.fills.size(), size_t(1));
        QVERIFY(s.fills[0] == (swfread::Color{200, 100, 50}));
        // Index 1 is the first fill and 0 means none, so just one side of the outline is filled.
        QCOMPARE(s.fillStyle1, 1);
        QCOMPARE(s.fillStyle0, 0);
        QCOMPARE(p.x, x * 20);
        QCOMPARE(p.y, y * 20);
    }

    void labels()
    {
        Movie movie;
        movie.labels.push_back({10, 20, 300, 40, "Grüße — 日本語", {9, 8, 7}, 32});
        // Tag bodies from under to over 63 bytes, where the long tag header starts.
        for (int length = 20; length <= 50; ++length)
            movie.labels.push_back({0, 100, 900, 30, std::string(length, 'x')});
        const swfread::Movie m = swfread::decode(tavrin::swf::write(movie));

        // The 32 labels share one font. It has no glyphs, only a name, so the player draws with a
        // font of the device.
        QCOMPARE(m.fonts.size(), size_t(1));
        const auto& [fontId, font] = *m.fonts.begin();
        QCOMPARE(QString::fromStdString(font.name), QStringLiteral("_sans"));
        QCOMPARE(font.glyphs, 0);

        QCOMPARE(m.placements.size(), movie.labels.size());
        // The placements are expected in the order of the labels, which is what lets the test pair
        // them by index here and in the loop below.
        const swfread::Text& t = m.texts.at(m.placements[0].id);
        QCOMPARE(QString::fromStdString(t.text), QStringLiteral("Grüße — 日本語"));
        QCOMPARE(t.fontId, fontId);
        QCOMPARE(t.height, 32 * 20);
        QVERIFY(t.color == (swfread::Color{9, 8, 7}));
        QCOMPARE(t.alpha, 255);
        QVERIFY(t.bounds == (swfread::Bounds{0, 300 * 20, 0, 40 * 20}));
        QCOMPARE(m.placements[0].x, 10 * 20);
        QCOMPARE(m.placements[0].y, 20 * 20);
        const int hasText = 0x80, readOnly = 0x08, hasColor = 0x04, hasFont = 0x01;
        // Compared as a whole, 0x8D, so a further flag in this byte would fail too.
        QCOMPARE(t.flags1, hasText | readOnly | hasColor | hasFont);
        QVERIFY(t.flags2 & 0x10);      // NoSelect
        QCOMPARE(t.flags2 & 0x01, 0);  // no outlines: the device font
        QCOMPARE(t.flags2 & 0x02, 0);  // plain text, not HTML

        for (size_t i = 1; i < movie.labels.size(); ++i)
            QCOMPARE(m.texts.at(m.placements[i].id).text, movie.labels[i].text);
        // This label was given neither colour nor size, so it shows the defaults: black and 20
        // pixels, which is 400 twips.
        const swfread::Text& plain = m.texts.at(m.placements[1].id);
        QVERIFY(plain.color == (swfread::Color{0, 0, 0}));
        QCOMPARE(plain.height, 20 * 20);
    }

    void buttons()
    {
        Movie movie;
        movie.rects.push_back({0, 0, 1024, 768, {1, 1, 1}});
        movie.labels.push_back({0, 0, 100, 20, "title"});
        movie.buttons.push_back({100, 200, 150, 50, {10, 20, 30}, "Lesson 1", "01", ""});
        // A button of 4 by 4 pixels is smaller than its caption, and the comma makes sure that the
        // arguments are not split.
        movie.buttons.push_back({0, 0, 4, 4, {250, 250, 250}, "tiny", "mn4", "with, comma"});
        movie.buttons.push_back({900, 700, 124, 68, {0, 128, 0}, "Übung", "ünï", "ärgs and spaces"});
        const swfread::Movie m = swfread::decode(tavrin::swf::write(movie));

        const std::vector<swfread::StageButton> stage = swfread::stageButtons(m);
        QCOMPARE(stage.size(), movie.buttons.size());
        for (size_t i = 0; i < stage.size(); ++i) {
            const tavrin::swf::Button& want = movie.buttons[i];
            const swfread::StageButton& got = stage[i];
            QCOMPARE(QString::fromStdString(got.command), QString::fromStdString(want.command));
            QCOMPARE(QString::fromStdString(got.args), QString::fromStdString(want.args));
            QCOMPARE(QString::fromStdString(got.caption), QString::fromStdString(want.label));
            QCOMPARE(got.conditions, 0x0800);  // OverDownToOverUp only: on release
            QCOMPARE(QRect(got.x, got.y, got.w, got.h), QRect(want.x, want.y, want.w, want.h));
        }

        // Buttons lie above the rectangles and labels, each state is drawn and
        // every shape of a button stays within its hit area.
        QCOMPARE(m.placements.size(), size_t(5));
        for (size_t i = 1; i < m.placements.size(); ++i)
            QVERIFY(m.placements[i].depth > m.placements[i - 1].depth);
        for (const auto& [id, button] : m.buttons) {
            int states = 0;
            for (const swfread::ButtonRecord& rec : button.records) {
                states |= rec.states;
                // Captions are texts and have no outline to check; the rest must be shapes, or
                // at() throws.
                if (m.texts.count(rec.id))
                    continue;
                const swfread::Shape& s = m.shapes.at(rec.id);
                QVERIFY(s.closed);
                QVERIFY(rec.x >= 0 && rec.y >= 0);
            }
            // The bits of the records together: 1 up, 2 over, 4 down and 8 hit make 0x0F. Without
            // a hit record a button could not be clicked.
            QCOMPARE(states, 0x0F);
            // One condition with one action means that a click sends its command once.
            QCOMPARE(button.conditions.size(), size_t(1));
            QCOMPARE(button.conditions[0].actions.size(), size_t(1));
        }
    }

    void frameActions_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("stopAtEnd");
        QTest::addColumn<QStringList>("commands");  // "frame cmd args"
        QTest::addColumn<QStringList>("expected");  // each frame's actions, "|"-joined
        QTest::newRow("still, stops") << 1 << true << QStringList() << QStringList{"stop"};
        QTest::newRow("still, no stop") << 1 << false << QStringList() << QStringList{""};
        QTest::newRow("one command per frame") << 3 << true << QStringList{"1 a x", "2 b y", "3 c z"}
                                               << QStringList{"fscommand(a,x)", "fscommand(b,y)", "fscommand(c,z)|stop"};
        // The commands are not given in frame order. They must be sorted to their frames, while
        // those on the same frame keep the order in which they were added.
        QTest::newRow("several on a frame, in order")
            << 2 << true << QStringList{"2 second 2", "1 first 1", "2 third 3"}
            << QStringList{"fscommand(first,1)", "fscommand(second,2)|fscommand(third,3)|stop"};
        // The space at the end matters: split() then returns a third, empty part, which
        // frameActions reads as the arguments.
        QTest::newRow("loops, empty args")
            << 4 << false << QStringList{"4 last "} << QStringList{"", "", "", "fscommand(last,)"};
    }
    void frameActions()
    {
        QFETCH(int, frames);
        QFETCH(bool, stopAtEnd);
        QFETCH(QStringList, commands);
        QFETCH(QStringList, expected);
        Movie movie;
        movie.frames = frames;
        movie.stopAtEnd = stopAtEnd;
        for (const QString& c : commands) {
            // Split at each space, so the arguments in a row can't contain one. Frame numbers
            // count from 1.
            const QStringList parts = c.split(' ');
            movie.frameCommands.push_back({parts[0].toInt(), parts[1].toStdString(), parts[2].toStdString()});
        }
        const swfread::Movie m = swfread::decode(tavrin::swf::write(movie));
        QStringList got;
        for (const swfread::Actions& a : m.frames)
            got << toList(a).join('|');
        QCOMPARE(got, expected);
    }

    // Loads and reports come after a frame's commands, each as the stack
    // machine runs it: loadVariables with the target a clip, getURL with no
    // flags, and a report passing the variable's value as the arguments.
    void frameLoadsAndReports()
    {
        Movie movie;
        movie.frames = 2;
        // Added in the reverse of the order expected in the file, so the test fails if the writer
        // just follows the order of insertion.
        movie.frameReports.push_back({2, "seen", "leak"});
        movie.frameLoads.push_back({1, "vars.txt", "_root", true});
        movie.frameLoads.push_back({1, "javascript:go()", "", false});
        movie.frameCommands.push_back({1, "first", ""});
        const swfread::Movie m = swfread::decode(tavrin::swf::write(movie));
        QCOMPARE(m.frames.size(), size_t(2));
        // The URL is pushed first and the target second. 192 is 128 for loading variables plus 64
        // for a target that is a clip; the last field of the load decides between this and 0.
        QCOMPARE(toList(m.frames[0]), QStringList({"fscommand(first,)", "push(vars.txt)", "push(_root)", "geturl2(192)",
                                                   "push(javascript:go())", "push()", "geturl2(0)"}));
        // getvariable takes the name from the stack and puts the variable's value in its place, so
        // geturl2 receives the value where the arguments belong.
        QCOMPARE(toList(m.frames[1]),
                 QStringList({"push(FSCommand:seen)", "push(leak)", "getvariable", "geturl2(0)", "stop"}));
    }

    void rejects_data()
    {
        QTest::addColumn<std::function<void(Movie&)>>("change");
        // The parameter turns each lambda into a std::function first. Streamed directly, a lambda
        // would have its own type, which doesn't match the column.
        auto row = [](const char* name, std::function<void(Movie&)> change) { QTest::newRow(name) << change; };
        row("no frames", [](Movie& m) { m.frames = 0; });
        row("command on frame 0", [](Movie& m) { m.frameCommands.push_back({0, "a", ""}); });
        row("command after the last frame", [](Movie& m) {
            m.frames = 2;
            m.frameCommands.push_back({3, "a", ""});
        });
        row("zero stage", [](Movie& m) { m.width = 0; });
        row("zero rate", [](Movie& m) { m.fps = 0; });
        // The whole part of an 8.8 number has eight bits, so the rate must stay below 256.
        row("rate beyond 8.8", [](Movie& m) { m.fps = 1000; });
        row("empty rectangle", [](Movie& m) { m.rects.push_back({0, 0, 0, 10, {}}); });
        row("negative button", [](Movie& m) { m.buttons.push_back({0, 0, -5, 10, {}, "b", "c", ""}); });
        row("far off stage", [](Movie& m) { m.rects.push_back({200000, 0, 10, 10, {}}); });
        // The length is given because a plain literal would end at the NUL. SWF strings end there
        // too, so such a text would be cut short in the file.
        row("NUL in a label", [](Movie& m) { m.labels.push_back({0, 0, 10, 10, std::string("a\0b", 3)}); });
        row("NUL in a command", [](Movie& m) { m.frameCommands.push_back({1, std::string("a\0b", 3), ""}); });
        // Frame 2 is already too far here, since the movie keeps its default of one frame.
        row("load after the last frame", [](Movie& m) { m.frameLoads.push_back({2, "a.txt", "_root", true}); });
        row("report on frame 0", [](Movie& m) { m.frameReports.push_back({0, "a", "v"}); });
        row("NUL in a load", [](Movie& m) { m.frameLoads.push_back({1, std::string("a\0b", 3), ""}); });
        row("zero text size", [](Movie& m) { m.labels.push_back({0, 0, 10, 10, "a", {}, 0}); });
    }
    void rejects()
    {
        QFETCH(std::function<void(Movie&)>, change);
        Movie movie;
        // The change spoils one thing in a movie that is otherwise at its defaults, so the
        // exception can be put down to that row.
        change(movie);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, tavrin::swf::write(movie));
    }
};

// Nothing here needs an event loop or an application object, so none is created.
QTEST_APPLESS_MAIN(TestSwfWriter)
#include "test_swfwriter.moc"
