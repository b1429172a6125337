// The engine's command line: flags given in the environment join ours and
// take none of ours away, script-engine flags included.
#include "controls/web/engine.h"

#include <QTest>

#include <algorithm>

namespace {

QByteArray scriptFlags(const QByteArrayList& flags)
{
    for (const QByteArray& f : flags)
        if (f.startsWith("--js-flags="))
            return f.mid(11);
    return {};
}

}  // namespace

class TestEngineFlags : public QObject {
    Q_OBJECT

private slots:
    void givenFlagsJoinOurs_data()
    {
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QByteArrayList>("switches");  // given, besides script flags
        QTest::addColumn<QByteArray>("script");        // given script flags, in order
        QTest::newRow("none") << QByteArray() << QByteArrayList{} << QByteArray();
        QTest::newRow("script flags") << QByteArray("--js-flags=--expose-gc") << QByteArrayList{}
                                      << QByteArray("--expose-gc");
        QTest::newRow("two script flags and a switch, spaced")
            << QByteArray(" --js-flags=--a  --disable-gpu --js-flags=--b,--c ") << QByteArrayList{"--disable-gpu"}
            << QByteArray("--a,--b,--c");
    }

    void givenFlagsJoinOurs()
    {
        QFETCH(QByteArray, given);
        QFETCH(QByteArrayList, switches);
        QFETCH(QByteArray, script);
        const QByteArrayList ours = tavrin::web::chromiumFlags({}).split(' ');
        const QByteArrayList flags = tavrin::web::chromiumFlags(given).split(' ');
        for (const QByteArray& flag : ours + switches)
            if (!flag.startsWith("--js-flags="))
                QVERIFY2(flags.contains(flag), flag + " is not in " + flags.join(' '));
        // Chromium keeps only the last of a switch: one --js-flags holds all.
        QCOMPARE(std::count_if(flags.begin(), flags.end(), [](const QByteArray& f) { return f.startsWith("--js-flags="); }),
                 1);
        QCOMPARE(scriptFlags(flags), script.isEmpty() ? scriptFlags(ours) : scriptFlags(ours) + ',' + script);
        QVERIFY(!flags.contains(QByteArray()));
    }

    // A given switch comes after ours, so the user's value of it wins...
    void givenSwitchComesLast()
    {
        const QByteArrayList flags = tavrin::web::chromiumFlags("--log-level=0").split(' ');
        QVERIFY(flags.indexOf("--log-level=0") > flags.indexOf("--log-level=3"));
    }

    // ...but none lets pages past the network's closed doors: the last of
    // each of those switches is ours.
    void givenSwitchesDoNotOpenTheNetwork()
    {
        const QByteArrayList ours = tavrin::web::chromiumFlags({}).split(' ');
        const QByteArrayList flags = tavrin::web::chromiumFlags(
                                         "--proxy-server=http://proxy.example:8080 --proxy-bypass-list=* "
                                         "--force-webrtc-ip-handling-policy=default")
                                         .split(' ');
        for (const char* name : {"--proxy-server=", "--proxy-bypass-list=", "--force-webrtc-ip-handling-policy="}) {
            const auto last = [&](const QByteArrayList& list) {
                const auto it = std::find_if(list.rbegin(), list.rend(),
                                             [&](const QByteArray& f) { return f.startsWith(name); });
                return it == list.rend() ? QByteArray() : *it;
            };
            QVERIFY2(!last(ours).isEmpty(), name);
            QCOMPARE(last(flags), last(ours));
        }
    }
};

QTEST_GUILESS_MAIN(TestEngineFlags)
#include "test_engineflags.moc"
