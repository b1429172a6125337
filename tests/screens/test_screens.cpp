// The three screens on control doubles and a stub media system: the intro
// and its hand-over, the menu's creation and command table with the lesson
// set-up, and the lesson screen's command table with the section codes.
#include "app/tavrin.h"
#include "platform/application.h"
#include "content/contentlayout.h"
#include "screens/commandtables.h"
#include "screens/untPtdh.h"
#include "screens/untShowFlash.h"
#include "screens/untZym.h"
#include "support/fakecontrols.h"
#include "support/screentestmain.h"
#include "support/mockmedia.h"
#include "support/recorder.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace tavrin;
using testing_support::fake;
using testing_support::FakeControl;

namespace {

// The content root of this binary, as the screens must build it.
QString root()
{
    // Ends in a slash, so names are appended directly. The expected paths mix both separators, as
    // in root() + "image\\flash\\zym.swf", because the screens hand the names on with backslashes.
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

// The three screens as start-up creates them, with the spies tests need.
struct Screens {
    // The recorder and the spy are members, so each case starts with no messages and a count of 0,
    // while the media system is one object shared by the cases and has to be reset.
    testing_support::ErrorRecorder errors;
    testing_support::MockMediaSystem& media = testing_support::screenMedia();
    QSignalSpy terminate{tv::Application, &tv::TApplication::terminateRequested};

    // The order matters. The shared media system is reset before a failure is armed, and both that
    // and the recorder must be in place before the intro is created, because creation already
    // opens the video. The log is cleared last, so a case sees only the control calls made after
    // start-up.
    explicit Screens(const QString& mediaError = {})
    {
        media.reset();
        if (!mediaError.isEmpty())
            media.failNextOpen(mediaError);
        errors.install();
        tv::Application->CreateForm(ptdh);
        tv::Application->CreateForm(zym);
        tv::Application->CreateForm(showFlash);
        FakeControl::log().clear();
    }
    // The observer goes first, as it may refer to a local of the case that is already destroyed:
    // in eachLessonCommandOpensItsLesson, "seen" is declared after the Screens object and so dies
    // before it. A control call during the screens' destruction would then write to a dead list.
    ~Screens()
    {
        FakeControl::observer() = {};
        tv::Application->DestroyForms();
    }
    FakeControl* menuMovie() { return fake(zym->shckwvflsh1); }
    FakeControl* lessonMovie() { return fake(showFlash->shckwvflsh1); }
    FakeControl* browser() { return fake(showFlash->wb1); }
    // Straight to the menu, as after the intro.
    void toMenu()
    {
        // Calls the click handler directly, without showing the intro. The release of the intro
        // waits for the event loop, so the next line runs the loop until there is no main form,
        // and the log is emptied for the commands to come.
        ptdh->pnl1Click(nullptr);
        QTRY_VERIFY(tv::Application->MainForm() == nullptr);
        FakeControl::log().clear();
    }
};

// Sizes as text, such as "1024x768", so they can be compared in one step and also put into the
// observer's lines.
QString sizes(QWidget* w)
{
    return QStringLiteral("%1x%2").arg(w->width()).arg(w->height());
}

}  // namespace

// The cases about the screens build a Screens object of their own, so no state of a form carries
// over. Commands go in through raise() on a movie's double, as if the movie had sent them. The
// outcome is read from the doubles' movie_ and page_, from the shared log of control calls, and
// from the forms' sizes, limits and visibility.
class TestScreens : public QObject {
    Q_OBJECT

private slots:
    // ---- intro ----------------------------------------------------------

    void introCreatedWithItsVideo()
    {
        Screens s;
        QCOMPARE(ptdh->pnl1->geometry(), QRect(112, 64, 800, 600));
        QCOMPARE(ptdh->mp1->FileName(), (root() + "image\\flash\\ptdh.wmv").toUtf8());
        QCOMPARE(ptdh->mp1->Display(), ptdh->pnl1);
        QCOMPARE(ptdh->mp1->DisplayRect(), QRect(0, 0, 800, 600));
        QCOMPARE(ptdh->WindowState(), tv::TWindowState::wsMaximized);
        QCOMPARE(sizes(ptdh), QStringLiteral("1024x768"));
        QCOMPARE(ptdh->Constraints().MaxHeight(), 768);
        QCOMPARE(ptdh->Constraints().MaxWidth(), 1024);
        // A single "open" and no "play": creation loads the video, and playing is left to Show().
        QCOMPARE(s.media.calls, QStringList({"open " + root() + "image\\flash\\ptdh.wmv"}));
        QVERIFY(!ptdh->tmr1->running());
        QCOMPARE(ptdh->tmr1->Interval(), 12000);
        QCOMPARE(ptdh->Color(), QColor(Qt::black));
        QVERIFY(s.errors.messages.isEmpty());
        // The panel lies over the player, so none of its buttons shows.
        QCOMPARE(ptdh->childAt(150, 170), ptdh->pnl1);
    }

    void introShowPlaysAndArmsTheTimer()
    {
        Screens s;
        ptdh->Show();
        // mid(1) drops the "open" made during creation, leaving what Show() added.
        QCOMPARE(s.media.calls.mid(1), QStringList({"play"}));
        QVERIFY(ptdh->tmr1->running());
        QVERIFY(ptdh->isVisible());
    }

    void handOverByTickOrClick_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("tick") << false;
        QTest::newRow("click") << true;
    }
    void handOverByTickOrClick()
    {
        QFETCH(bool, byClick);
        Screens s;
        ptdh->Show();
        QPointer<Tptdh> intro(ptdh);
        if (byClick)
            ptdh->pnl1->Click();
        else
            ptdh->tmr1->Tick();
        QVERIFY(zym->isVisible());
        QVERIFY(!ptdh->isVisible());
        // Hidden but still alive here: the hand-over runs inside an event of this very screen, so
        // deleting it at once would pull the object from under its own handler.
        QVERIFY(intro);  // the release waits for the loop
        QTRY_VERIFY(!intro);
        QCOMPARE(ptdh, nullptr);
        QCOMPARE(s.media.calls.last(), QStringLiteral("close"));
        QCOMPARE(tv::Application->MainForm(), nullptr);
        // The menu and the lesson screen stay, and neither of them takes the intro's place as main
        // form.
        QCOMPARE(tv::Application->forms().size(), 2);
    }

    // The tick arrives while the intro is hidden but not yet released, which is the gap in which a
    // second hand-over could start. One "close" in the media calls shows that the player was shut
    // once.
    void clickAndTickInQuickSuccessionHandOverOnce()
    {
        Screens s;
        ptdh->Show();
        QPointer<Tptdh> intro(ptdh);
        ptdh->pnl1->Click();
        ptdh->tmr1->Tick();
        QTRY_VERIFY(!intro);
        QVERIFY(zym->isVisible());
        QCOMPARE(s.media.calls.count("close"), 1);
        QVERIFY(s.errors.messages.isEmpty());
    }

    // The first report is raised during creation, the second by Show(). The size 1016 x 734 and
    // the limits of 0 are the form's stored values, still there because the failed open cut the
    // set-up short before the larger size was applied.
    void missingVideoReportsTwiceAndWaitsForTheClick()
    {
        Screens s(QStringLiteral("The specified file was not found."));
        QCOMPARE(ptdh->WindowState(), tv::TWindowState::wsMaximized);
        QCOMPARE(sizes(ptdh), QStringLiteral("1016x734"));
        QCOMPARE(ptdh->Constraints().MaxHeight(), 0);
        QCOMPARE(ptdh->Constraints().MaxWidth(), 0);
        QCOMPARE(ptdh->pnl1->geometry(), QRect(112, 64, 800, 600));
        ptdh->Show();
        QCOMPARE(s.errors.messages, QStringList({"The specified file was not found.", "No MCI device open"}));
        // Builds a list holding the same path twice: both reports name the video, with forward
        // slashes though it was opened with backslashes.
        QCOMPARE(s.errors.files, QStringList(2, root() + "image/flash/ptdh.wmv"));
        QVERIFY(!ptdh->tmr1->running());
        ptdh->pnl1->Click();
        QVERIFY(zym->isVisible());
    }

    void shutdownDestroysTheScreensAndEmptiesTheirVariables()
    {
        // Declared outside the block, so they outlive the Screens object whose destructor is under
        // test. Checking them inside first gives the later null checks a meaning.
        QPointer<Tptdh> intro;
        QPointer<Tzym> menu;
        QPointer<TshowFlash> lesson;
        {
            Screens s;
            intro = ptdh;
            menu = zym;
            lesson = showFlash;
            QVERIFY(intro && menu && lesson);
        }
        QVERIFY(!intro && !menu && !lesson);
        QCOMPARE(ptdh, nullptr);
        QCOMPARE(zym, nullptr);
        QCOMPARE(showFlash, nullptr);
        QVERIFY(tv::Application->forms().empty());
    }

    // ---- menu -----------------------------------------------------------

    void menuCreatedWithItsMovieHidden()
    {
        Screens s;
        QVERIFY(!zym->isVisible());
        QCOMPARE(s.menuMovie()->movie_, root() + "image\\flash\\zym.swf");
        QCOMPARE(zym->shckwvflsh1->geometry(), QRect(0, 0, 1024, 768));
        QCOMPARE(sizes(zym), QStringLiteral("1024x768"));
        QCOMPARE(zym->Constraints().MaxHeight(), 768);
        QCOMPARE(zym->Constraints().MaxWidth(), 1024);
        QCOMPARE(zym->Constraints().MinHeight(), 0);
        QCOMPARE(zym->Caption(), QStringLiteral("Quenmor"));
        QCOMPARE(s.menuMovie()->state_.value("Quality"), QStringLiteral("High"));
        // The lesson screen: nothing set up yet.
        QCOMPARE(showFlash->wb1->geometry(), QRect(169, 149, 537, 458));
        // The demo course lays its lesson buttons clear of this place.
        QCOMPARE(showFlash->wb1->pos(), QPoint(TshowFlash::kPageLeft, TshowFlash::kPageTop));
        QCOMPARE(showFlash->shckwvflsh1->geometry(), QRect(0, 0, 192, 192));
        QVERIFY(s.lessonMovie()->movie_.isEmpty());
        // The point (200, 200) is inside the browser, which starts at (169, 149), and just outside
        // the movie's 192 x 192, so the hit tells that the browser is really there.
        QVERIFY(showFlash->wb1->isAncestorOf(showFlash->childAt(200, 200)));
    }

    // The controls are made while the forms are created, so the factory has to be replaced before
    // the Screens object exists. The refusal must leave the menu's stored sizes alone and must not
    // stop the lesson screen from being created.
    void refusedMenuMoviePutLeavesStoredSizes()
    {
        auto& registry = tv::Application->platform().controls;
        int created = 0;
        registry.registerClass(clsid::ShockwaveFlash, [&created](QWidget*) {
            auto c = std::make_unique<FakeControl>(clsid::ShockwaveFlash);
            // The old count is compared, so the first control made gets true and later ones false.
            // The menu is created before the lesson screen, which makes the first control the
            // menu's.
            c->failNext_ = created++ == 0;  // the menu's control, made first
            return c;
        });
        Screens s;
        // Puts the ordinary doubles back for the following cases; the factory above refers to the
        // local counter, which ends with this function.
        testing_support::registerFakeControls(registry);
        QCOMPARE(s.errors.messages, QStringList({"The control refused the call"}));
        QCOMPARE(zym->shckwvflsh1->geometry(), QRect(0, 0, 192, 192));
        QCOMPARE(sizes(zym), QStringLiteral("1016x734"));
        QCOMPARE(zym->Constraints().MaxWidth(), 0);
        QVERIFY(showFlash);
    }

    void eachLessonCommandOpensItsLesson_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QString>("page");
        // The rows of the table; tablesMatchTheCourse checks the table itself.
        for (const MenuCommand& row : menuCommands()) {
            // Leaves out the exit row, which has no movie or page;
            // menuExitTerminatesAndDoesNothingElse covers it.
            if (row.action != MenuAction::OpenLesson)
                continue;
            const QString cmd = QString::fromUtf16(row.command);
            QTest::newRow(qPrintable(cmd)) << cmd << QString::fromLatin1(content::lessonMovie(row.lesson))
                                           << QString::fromLatin1(content::firstPage(row.lesson));
        }
    }
    void eachLessonCommandOpensItsLesson()
    {
        QFETCH(QString, command);
        QFETCH(QString, movie);
        QFETCH(QString, page);
        Screens s;
        s.toMenu();
        QStringList seen;
        // What the screens look like at each call into a control.
        FakeControl::observer() = [&seen](const QString& call) {
            // section() keeps the first two words of a call, so "put 102 <path>" becomes "put
            // 102". The paths are checked separately below.
            seen << QStringLiteral("%1 | screen %2 movie %3 browser %4 max %5x%6 shown %7 menu %8")
                        .arg(call.section(' ', 0, 1), sizes(showFlash), sizes(showFlash->shckwvflsh1), sizes(showFlash->wb1))
                        .arg(showFlash->Constraints().MaxWidth())
                        .arg(showFlash->Constraints().MaxHeight())
                        .arg(showFlash->isVisible())
                        .arg(zym->isVisible());
        };
        s.menuMovie()->raise(command, QStringLiteral("some args"));
        // This fixes the order of the set-up: the movie is put while the screen still has its
        // stored size, then screen and movie grow to 1024 x 768, then the page is called. The
        // browser's final size, the limits and the change of screens come after that call, so a
        // failed navigation leaves them undone.
        QCOMPARE(seen, QStringList({"put 102 | screen 1016x734 movie 192x192 browser 537x458 max 0x0 shown 0 menu 1",
                                    "call 104 | screen 1024x768 movie 1024x768 browser 537x458 max 0x0 shown 0 menu 1"}));
        QCOMPARE(s.lessonMovie()->movie_, root() + movie);
        QCOMPARE(s.browser()->page_, root() + page);
        // The browser keeps its corner and grows to the right and down: 169 + 847 = 1016 and 149 +
        // 608 = 757, both within 1024 x 768.
        QCOMPARE(showFlash->wb1->geometry(), QRect(169, 149, 847, 608));
        QCOMPARE(showFlash->shckwvflsh1->geometry(), QRect(0, 0, 1024, 768));
        QCOMPARE(showFlash->Constraints().MaxHeight(), 768);
        QCOMPARE(showFlash->Constraints().MaxWidth(), 1024);
        QVERIFY(showFlash->isVisible());
        QVERIFY(!zym->isVisible());
        QCOMPARE(s.menuMovie()->movie_, root() + "image\\flash\\zym.swf");
        QVERIFY(s.errors.messages.isEmpty());
        QCOMPARE(s.terminate.count(), 0);
    }

    void menuCommandsThatDoNothing_data()
    {
        QTest::addColumn<QString>("command");
        // Near misses, since a command must match exactly: other case, added blanks, a missing or
        // extra zero, full-width digits, and words that belong to the lesson screen, such as
        // "back" and "1-1". "10" to "13" fail as well, because those lessons are called "mn1" to
        // "mn4".
        for (const char* c : {"EXIT", "Exit", " exit", "exit ", "1",   "3",   "003", "10", "11",   "12",  "13",   "MN1",
                              "Mn4",  "mN2",  "mn0",   "mn01",  "mn5", " 03", "03 ", "",   "back", "1-1", "03\t", "０３"})
            QTest::newRow(c[0] ? c : "empty") << QString::fromUtf8(c);
    }
    void menuCommandsThatDoNothing()
    {
        QFETCH(QString, command);
        Screens s;
        s.toMenu();
        s.menuMovie()->raise(command);
        QCOMPARE(FakeControl::log(), QStringList());
        QVERIFY(zym->isVisible());
        QVERIFY(!showFlash->isVisible());
        QCOMPARE(s.terminate.count(), 0);
    }

    // The argument "03" would open a lesson if it were the command; it must be ignored.
    // Termination is requested by a signal that the spy merely counts, so the menu remains
    // visible.
    void menuExitTerminatesAndDoesNothingElse()
    {
        Screens s;
        s.toMenu();
        s.menuMovie()->raise(QStringLiteral("exit"), QStringLiteral("03"));
        QCOMPARE(s.terminate.count(), 1);
        QCOMPARE(FakeControl::log(), QStringList());
        QVERIFY(zym->isVisible());
    }

    void reopeningTheLastLessonReturnsToItsFirstPage()
    {
        Screens s;
        s.toMenu();
        s.menuMovie()->raise(QStringLiteral("03"));
        s.lessonMovie()->raise(QStringLiteral("3-2"));
        s.lessonMovie()->raise(QStringLiteral("back"));
        // Going back leaves the page as it was, so the return to index1.html below must come from
        // the second opening.
        QCOMPARE(s.browser()->page_, root() + "image\\web\\unit3\\index2.html");
        s.menuMovie()->raise(QStringLiteral("03"));
        QCOMPARE(s.browser()->page_, root() + "image\\web\\unit3\\index1.html");
        // The movie is put again even though the same one is loaded: opening a lesson takes no
        // short cut for the last one.
        QCOMPARE(FakeControl::log().count("put 102 " + root() + "image\\flash\\03.swf"), 2);
        QVERIFY(showFlash->isVisible());
    }

    void lessonCommandWhileTheLessonIsShownRunsTheWholeSetUp()
    {
        Screens s;
        s.toMenu();
        s.menuMovie()->raise(QStringLiteral("01"));
        // Sent by the menu's movie although the menu is hidden. "mn4" stands in row 13 of the
        // menu's table, hence 13.swf and unit13.
        s.menuMovie()->raise(QStringLiteral("mn4"));
        QCOMPARE(s.lessonMovie()->movie_, root() + "image\\flash\\13.swf");
        QCOMPARE(s.browser()->page_, root() + "image\\web\\unit13\\index1.html");
        QVERIFY(showFlash->isVisible());
        QVERIFY(!zym->isVisible());
    }

    void failedNavigationOnTheFirstOpening()
    {
        Screens s;
        s.toMenu();
        // Armed after toMenu(), so the failure meets the navigation, the last call of the set-up.
        // What precedes it is done (movie and large sizes), what follows is not: the browser keeps
        // 537 x 458, the limit is 0 and the menu stays in front.
        s.browser()->failNext_ = true;
        s.menuMovie()->raise(QStringLiteral("05"));
        QCOMPARE(s.errors.messages, QStringList({"The navigation failed"}));
        QCOMPARE(s.lessonMovie()->movie_, root() + "image\\flash\\05.swf");
        QCOMPARE(sizes(showFlash), QStringLiteral("1024x768"));
        QCOMPARE(sizes(showFlash->shckwvflsh1), QStringLiteral("1024x768"));
        QCOMPARE(sizes(showFlash->wb1), QStringLiteral("537x458"));
        QCOMPARE(showFlash->Constraints().MaxHeight(), 0);
        QVERIFY(zym->isVisible());
        QVERIFY(!showFlash->isVisible());
        // The next command runs the whole set-up again.
        s.menuMovie()->raise(QStringLiteral("05"));
        QVERIFY(showFlash->isVisible());
        // Still the one message from before: the second attempt added none.
        QCOMPARE(s.errors.messages.size(), 1);
    }

    // ---- lesson screen ----------------------------------------------------

    void eachSectionCodeShowsItsPage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("page");
        // Every page of the course, by the code its unit and page number make.
        for (const content::Page& page : content::kPages) {
            const QString code = QStringLiteral("%1-%2").arg(page.unit).arg(page.page);
            QTest::newRow(qPrintable(code)) << code << QString::fromLatin1(page.path);
        }
    }
    void eachSectionCodeShowsItsPage()
    {
        QFETCH(QString, code);
        QFETCH(QString, page);
        Screens s;
        s.toMenu();
        s.menuMovie()->raise(QStringLiteral("02"));  // another unit: its page shows all the same
        FakeControl::log().clear();
        s.lessonMovie()->raise(code, QStringLiteral("ignored"));
        // One navigation and nothing else in the log, so a section code doesn't load the lesson's
        // movie anew.
        QCOMPARE(FakeControl::log(), QStringList({"call 104 " + root() + page}));
        QVERIFY(showFlash->isVisible());
        QVERIFY(!zym->isVisible());
        QCOMPARE(sizes(showFlash->wb1), QStringLiteral("847x608"));
        QCOMPARE(s.lessonMovie()->movie_, root() + "image\\flash\\02.swf");
    }

    void lessonCommandsThatDoNothing_data()
    {
        QTest::addColumn<QString>("command");
        // Besides case and blanks, these are the menu's commands ("01", "mn1"), numbers for which
        // the course has no page ("14-1", "1-5", "0-1"), padded numbers ("01-1") and look-alikes
        // of the hyphen: an en dash, a non-breaking hyphen, an underscore and a blank.
        for (const char* c : {"Back", "BACK", " back",    "back ",    "Exit", "EXIT", " exit", "",     "01",  "09",
                              "mn1",  "mn4",  "14-1",     "1-5",      "8-5",  "9-6",  "10-3",  "13-3", "0-1", "1-0",
                              "01-1", "1-01", "1\u20131", "1\u20111", "1_1",  "1 1",  " 1-1",  "1-1 ", "11",  "1-1-1"})
            QTest::newRow(c[0] ? c : "empty") << QString::fromUtf8(c);
    }
    void lessonCommandsThatDoNothing()
    {
        QFETCH(QString, command);
        Screens s;
        s.toMenu();
        s.menuMovie()->raise(QStringLiteral("09"));
        FakeControl::log().clear();
        s.lessonMovie()->raise(command);
        QCOMPARE(FakeControl::log(), QStringList());
        QVERIFY(showFlash->isVisible());
        QVERIFY(!zym->isVisible());
        QCOMPARE(s.terminate.count(), 0);
    }

    void backShowsTheMenuAndKeepsTheLesson()
    {
        Screens s;
        s.toMenu();
        s.menuMovie()->raise(QStringLiteral("04"));
        s.lessonMovie()->raise(QStringLiteral("4-3"));
        // Cleared after the section code, so the empty log further down covers both "back"
        // commands and shows that neither touches a control.
        FakeControl::log().clear();
        s.lessonMovie()->raise(QStringLiteral("back"));
        QVERIFY(zym->isVisible());
        QVERIFY(!showFlash->isVisible());
        // A second back from the hidden movie changes nothing more.
        s.lessonMovie()->raise(QStringLiteral("back"));
        QVERIFY(zym->isVisible());
        QVERIFY(!showFlash->isVisible());
        QCOMPARE(FakeControl::log(), QStringList());
        QCOMPARE(s.browser()->page_, root() + "image\\web\\unit4\\index3.html");
        QCOMPARE(s.lessonMovie()->movie_, root() + "image\\flash\\04.swf");
        // A section code while hidden navigates the hidden browser.
        s.lessonMovie()->raise(QStringLiteral("4-4"));
        QCOMPARE(s.browser()->page_, root() + "image\\web\\unit4\\index4.html");
        QVERIFY(!showFlash->isVisible());
        QVERIFY(zym->isVisible());
    }

    void sameCodeTwiceNavigatesTwice()
    {
        Screens s;
        s.toMenu();
        s.menuMovie()->raise(QStringLiteral("07"));
        // Taken after the lesson has opened, because opening it navigates too.
        const int before = s.browser()->navigations_;
        s.lessonMovie()->raise(QStringLiteral("7-2"));
        s.lessonMovie()->raise(QStringLiteral("7-2"));
        QCOMPARE(s.browser()->navigations_, before + 2);
    }

    void failedSectionNavigationIsReportedOnce()
    {
        Screens s;
        s.toMenu();
        s.menuMovie()->raise(QStringLiteral("06"));
        // Set once the lesson is open, so the failure falls on the section code and not on the
        // lesson's first page. It holds for one call: the code after it navigates normally.
        s.browser()->failNext_ = true;
        s.lessonMovie()->raise(QStringLiteral("6-2"));
        QCOMPARE(s.errors.messages, QStringList({"The navigation failed"}));
        s.lessonMovie()->raise(QStringLiteral("6-3"));
        QCOMPARE(s.browser()->page_, root() + "image\\web\\unit6\\index3.html");
        QCOMPARE(s.errors.messages.size(), 1);
    }

    // The request alone changes nothing on the screen: the lesson stays visible, and no control is
    // called to stop or unload.
    void lessonExitTerminatesAndHidesNothing()
    {
        Screens s;
        s.toMenu();
        s.menuMovie()->raise(QStringLiteral("mn2"));
        FakeControl::log().clear();
        s.lessonMovie()->raise(QStringLiteral("exit"));
        QCOMPARE(s.terminate.count(), 1);
        QVERIFY(showFlash->isVisible());
        QCOMPARE(FakeControl::log(), QStringList());
    }

    // ---- the tables themselves -------------------------------------------

    void tablesMatchTheCourse()
    {
        // The menu: exit first, then the thirteen lessons in order.
        const QStringList menu{"exit", "01", "02", "03", "04", "05", "06", "07", "08", "09", "mn1", "mn2", "mn3", "mn4"};
        // Checked before the loop, since a failed QCOMPARE leaves the function and so keeps
        // menu[i] within range.
        QCOMPARE(menuCommands().size(), size_t(menu.size()));
        for (size_t i = 0; i < menuCommands().size(); ++i) {
            const MenuCommand& row = menuCommands()[i];
            QCOMPARE(QString::fromUtf16(row.command), menu[int(i)]);
            QCOMPARE(row.action, i == 0 ? MenuAction::Exit : MenuAction::OpenLesson);
            // The row's index doubles as the lesson number: exit is 0, "01" is 1 and "mn1" is 10.
            // A row inserted or moved would break this.
            QCOMPARE(row.lesson, int(i));
        }

        // The lesson movies: back and exit, then one code "unit-page" for
        // each page of the course, in the course's order.
        const auto rows = lessonCommands();
        QCOMPARE(rows.size(), 2 + content::kPageCount);
        QCOMPARE(QString::fromUtf16(rows[0].command), QStringLiteral("back"));
        QCOMPARE(rows[0].action, LessonAction::Back);
        QCOMPARE(QString::fromUtf16(rows[1].command), QStringLiteral("exit"));
        QCOMPARE(rows[1].action, LessonAction::Exit);
        for (size_t i = 0; i < content::kPageCount; ++i) {
            // The first two rows are "back" and "exit", so the page at index i has its command in
            // row 2 + i.
            const LessonCommand& row = rows[2 + i];
            const content::Page& page = content::kPages[i];
            QCOMPARE(row.action, LessonAction::ShowPage);
            // Compares addresses: the row must point at the entry in kPages itself, not at a copy
            // with equal contents.
            QCOMPARE(row.page, &page);
            QCOMPARE(QString::fromUtf16(row.command), QStringLiteral("%1-%2").arg(page.unit).arg(page.page));
        }
    }
};

TAVRIN_SCREEN_TEST_MAIN(TestScreens)

#include "test_screens.moc"
