// Start-up, the loop and the shutdown, each scenario in a child process of
// its own (the start-up runs once per process): creation order, the main
// form, what is shown, the order of destruction and the exit code.
#include "app/tavrin.h"
#include "platform/application.h"
#include "platform/media.h"
#include "platform/platform.h"
#include "screens/untPtdh.h"
#include "screens/untShowFlash.h"
#include "screens/untZym.h"
#include "support/fakecontrols.h"
#include "support/mockmedia.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>

using namespace tavrin;
using testing_support::fake;

namespace {

void out(const QString& line)
{
    // The parent reads this through a pipe, where output is normally buffered in blocks. Flushing
    // each line keeps what was printed even if the child ends abruptly.
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Records every first showing of a screen.
class ShowWatcher : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The filter sits on the application object and so sees the events of all its objects; the
        // cast keeps only screens.
        if (e->type() == QEvent::Show && qobject_cast<tv::TForm*>(o))
            out(QStringLiteral("show %1").arg(o->objectName()));
        // False lets the event go on to its receiver, so watching changes nothing.
        return false;
    }
};

// Prints a line as each screen dies, with the screens still visible at that moment. All three
// screens must exist when this is called.
void watchDestruction()
{
    const QList<QPair<QObject*, QString>> screens = {{ptdh, "ptdh"}, {zym, "zym"}, {showFlash, "showFlash"}};
    for (const auto& [obj, name] : screens) {
        // The name is captured by value because destroyed() is emitted from the QObject
        // destructor, when the screen's own part is already gone.
        QObject::connect(obj, &QObject::destroyed, [name] {
            QStringList visible;
            for (const auto& f : tv::Application->forms())
                if (f && f->isVisible())
                    visible << f->objectName();
            out(QStringLiteral("destroyed %1 (visible: %2)").arg(name, visible.join(',')));
        });
    }
}

// Reports the state after start-up, then does what the scenario asks. A scenario that gets this
// far needs a branch that ends the program, or the loop runs on until the parent's time limit.
void act(const QString& scenario)
{
    QStringList names;
    for (const auto& f : tv::Application->forms())
        names << f->objectName();
    out("forms " + names.join(' '));
    out(QStringLiteral("main %1").arg(tv::Application->MainForm() ? tv::Application->MainForm()->objectName() : "none"));
    out(QStringLiteral("title %1 %2").arg(tv::Application->Title(), ptdh->windowTitle()));
    out(QStringLiteral("icon %1").arg(QApplication::windowIcon().isNull() ? "none" : "set"));
    out(QStringLiteral("timer %1").arg(ptdh->tmr1->running() ? "on" : "off"));
    watchDestruction();

    if (scenario == "normal" || scenario == "no-video") {
        tv::Application->Terminate();
    } else if (scenario == "close") {
        ptdh->close();
    } else if (scenario == "sigterm") {
        ::raise(SIGTERM);
    } else if (scenario == "terminate-twice") {
        // Terminate() only asks for the end: the line printed after the two calls must appear, and
        // the shutdown must still happen just once.
        tv::Application->Terminate();
        tv::Application->Terminate();
        out("handler goes on");
    } else if (scenario == "menu-exit") {
        // Called directly, as if the video had been clicked; the handler ignores its sender, so
        // null will do.
        ptdh->pnl1Click(nullptr);
        // The delay lets the loop destroy the released intro first, so "destroyed ptdh" comes
        // before "menu visible 1".
        QTimer::singleShot(10, [] {
            out(QStringLiteral("menu visible %1").arg(zym->isVisible()));
            fake(zym->shckwvflsh1)->raise(QStringLiteral("exit"), QStringLiteral("any"));
            out("handler returned");
        });
    } else if (scenario == "lesson-exit") {
        ptdh->pnl1Click(nullptr);
        QTimer::singleShot(10, [] {
            // Raising "05" shows the lesson screen and hides the menu before it returns, so the
            // exit that follows comes from the lesson movie.
            fake(zym->shckwvflsh1)->raise(QStringLiteral("05"));
            fake(showFlash->shckwvflsh1)->raise(QStringLiteral("exit"));
        });
    }
}

// The body of the child process: builds a platform with fake controls and media, adds a probe
// engine and returns the player's exit code.
int runScenario(const QString& scenario)
{
    tv::Platform platform;
    testing_support::registerFakeControls(platform.controls);
    if (scenario == "flash-missing")
        platform.controls.unregisterClass(clsid::ShockwaveFlash);
    // Static, like the watcher below, so both outlive runPlayer(); the start function can also use
    // the watcher without capturing it.
    static testing_support::MockMediaSystem media;
    if (scenario == "no-video")
        media.failNextOpen(QStringLiteral("The specified file was not found."));
    static ShowWatcher watcher;
    // The probe uses the engine hooks to get inside the run: start installs the watcher and the
    // error printer before the first screen is shown, and stop runs after the last one is
    // destroyed.
    platform.engines.push_back({"probe",
                                {},
                                [scenario] {
                                    qApp->installEventFilter(&watcher);
                                    tv::Application->setOnException([](tv::TObject*, const std::exception& e) {
                                        out(QStringLiteral("error %1").arg(tv::describeError(e)));
                                    });
                                    // A zero timer fires only once the event loop runs, so act()
                                    // finds the start-up finished. When start-up fails, it never
                                    // runs.
                                    QTimer::singleShot(0, [scenario] { act(scenario); });
                                },
                                [] {
                                    // The screens' destructors clear these variables, so "empty"
                                    // shows that both were gone before the engine stopped.
                                    out(QStringLiteral("engine stop (zym %1, showFlash %2)")
                                            .arg(zym ? "set" : "empty", showFlash ? "set" : "empty"));
                                }});
    return runPlayer(platform, &media);
}

}  // namespace

// Starts this same executable once per scenario and compares the lines it prints with the expected
// ones, so order is tested as well as content.
class TestStartup : public QObject {
    Q_OBJECT

    QStringList run(const QString& scenario, int expectedExit)
    {
        QProcess p;
        // The child's error output goes straight to ours, which keeps warnings out of the lines
        // that are compared.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {"--scenario", scenario});
        // Also false if the child couldn't start. The empty list returned then matches no
        // expectation, so the test fails instead of hanging.
        if (!p.waitForFinished(30000)) {
            p.kill();
            qWarning("scenario %s did not end", qPrintable(scenario));
            return {};
        }
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != expectedExit)
            qWarning("exit %d: %s", p.exitCode(), qPrintable(lines.join(" | ")));
        // A wrong exit code replaces the lines with one that no test expects, so correct output
        // can't hide it.
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == expectedExit ? lines : QStringList{"bad exit"};
    }

private slots:
    // Each row is the common start, whatever the scenario adds, and the shutdown.
    void orderlyEnds_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("expected");
        const QStringList start = {"show ptdh", "forms ptdh zym showFlash", "main ptdh", "title Quenmor Quenmor", "icon set",
                                   "timer on"};
        // The screens go last created first, and their variables with them.
        const QStringList shutdown = {"destroyed showFlash (visible: )", "destroyed zym (visible: )",
                                      "destroyed ptdh (visible: )", "engine stop (zym empty, showFlash empty)"};
        QTest::newRow("terminate") << "normal" << start + shutdown;
        QTest::newRow("close request on the intro") << "close" << start + shutdown;
        QTest::newRow("end of the session") << "sigterm" << start + shutdown;
        QTest::newRow("terminate twice") << "terminate-twice" << start + QStringList{"handler goes on"} + shutdown;
        // The intro is already gone when the menu raises exit, so this row and the next spell out
        // their own ending without a second "destroyed ptdh". "handler returned" comes before any
        // further destruction because the screens outlive the handler that ends the program.
        QTest::newRow("exit in the menu movie") << "menu-exit"
                                                << start
                                                       + QStringList{"show zym",
                                                                     "destroyed ptdh (visible: zym)",
                                                                     "menu visible 1",
                                                                     "handler returned",
                                                                     "destroyed showFlash (visible: )",
                                                                     "destroyed zym (visible: )",
                                                                     "engine stop (zym empty, showFlash empty)"};
        QTest::newRow("exit in a lesson movie") << "lesson-exit"
                                                << start
                                                       + QStringList{"show zym",
                                                                     "destroyed ptdh (visible: zym)",
                                                                     "show showFlash",
                                                                     "destroyed showFlash (visible: )",
                                                                     "destroyed zym (visible: )",
                                                                     "engine stop (zym empty, showFlash empty)"};
    }
    void orderlyEnds()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, expected);
        QCOMPARE(run(scenario, 0), expected);
    }

    // The first error comes from opening the video in FormCreate, the second from playing it in
    // FormShow with no device open. Neither stops the start-up, but the second is thrown before
    // the timer is enabled, hence "timer off".
    void missingVideoIsReportedTwiceAndStartUpGoesOn()
    {
        const QStringList lines = run("no-video", 0);
        QCOMPARE(lines.mid(0, 4),
                 QStringList({"error EMCIDeviceError: The specified file was not found.",
                              "error EMCIDeviceError: No MCI device open", "show ptdh", "forms ptdh zym showFlash"}));
        QVERIFY(lines.contains("main ptdh"));
        QVERIFY(lines.contains("timer off"));
    }

    void aControlThatCantBeCreatedEndsTheStartUp()
    {
        const QStringList lines = run("flash-missing", 1);
        // Checked first, because the lines below index the list; QCOMPARE leaves the test on a
        // mismatch.
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith("error EOleSysError: Class not registered"), qPrintable(lines[0]));
        // No screen was shown; the lesson screen was never created.
        QCOMPARE(lines[1], QStringLiteral("engine stop (zym empty, showFlash empty)"));
    }
};

int main(int argc, char** argv)
{
    // The child's branch comes before any application object is made, because the player creates
    // its own and Qt allows one per process. Other arguments go to the test runner.
    if (argc == 3 && QByteArray(argv[1]) == "--scenario")
        return runScenario(QString::fromLocal8Bit(argv[2]));
    // Needed by run(), which asks it for the path of this executable.
    QCoreApplication app(argc, argv);
    TestStartup t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_startup.moc"
