// The screens in real windows on displays of several sizes: a maximised
// screen is never larger than 1024 x 768 and stands at the top-left corner;
// on a smaller display it fills the display.
#include "app/tavrin.h"
#include "platform/application.h"
#include "screens/untPtdh.h"
#include "screens/untShowFlash.h"
#include "screens/untZym.h"
#include "support/fakecontrols.h"
#include "support/screentestmain.h"
#include "support/mockmedia.h"
#include "support/recorder.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace tavrin;
using testing_support::fake;

class TestDisplay : public QObject {
    Q_OBJECT
    testing_support::ErrorRecorder errors;

    // What the table of display sizes says a shown screen covers.
    static QRect expected()
    {
        const QSize d = QGuiApplication::primaryScreen()->size();
        static const QHash<QString, QRect> table = {
            {"1280x1024", QRect(0, 0, 1024, 768)},
            {"1024x768", QRect(0, 0, 1024, 768)},
            {"800x600", QRect(0, 0, 800, 600)},
            {"1280x720", QRect(0, 0, 1024, 720)},
        };
        return table.value(QStringLiteral("%1x%2").arg(d.width()).arg(d.height()));
    }

private slots:
    void initTestCase()
    {
        errors.install();
        tv::Application->CreateForm(ptdh);
        tv::Application->CreateForm(zym);
        tv::Application->CreateForm(showFlash);
        QVERIFY2(expected().isValid(), "run this test on one of the display sizes of the table");
    }

    void introMenuAndLessonScreens()
    {
        ptdh->Show();
        QVERIFY(QTest::qWaitForWindowExposed(ptdh));
        QCOMPARE(ptdh->frameGeometry(), expected());

        ptdh->pnl1->Click();
        QVERIFY(QTest::qWaitForWindowExposed(zym));
        QCOMPARE(zym->frameGeometry(), expected());
        // The movie keeps its size and is cut off by a smaller display.
        QCOMPARE(zym->shckwvflsh1->size(), QSize(1024, 768));

        fake(zym->shckwvflsh1)->raise(QStringLiteral("02"));
        QVERIFY(QTest::qWaitForWindowExposed(showFlash));
        QCOMPARE(showFlash->frameGeometry(), expected());
        QVERIFY(!zym->isVisible());

        fake(showFlash->shckwvflsh1)->raise(QStringLiteral("back"));
        QVERIFY(QTest::qWaitForWindowExposed(zym));
        QCOMPARE(zym->frameGeometry(), expected());
        QVERIFY(errors.messages.isEmpty());
    }
};

TAVRIN_SCREEN_TEST_MAIN(TestDisplay)

#include "test_display.moc"
