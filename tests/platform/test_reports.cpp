// The application's reports as the user gets them: one box at a time, a
// repeat folded into the one shown or waiting, the file and its folder on
// lines of their own, the box transient for the screen in front, and a
// failure that ends the program once it has been seen.
#include "platform/application.h"
#include "platform/forms.h"
#include "platform/platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QWindow>

using namespace tv;

namespace {

class BareForm : public TForm {
public:
    QString formClassName() const override { return QStringLiteral("TBareForm"); }
    QString formResource() const override { return QStringLiteral(":/none"); }

protected:
    void publish(Publisher&) override {}
};

QList<QMessageBox*> boxes()
{
    QList<QMessageBox*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            shown << box;
    return shown;
}

// The one box shown, once the queue has moved on.
QMessageBox* theBox()
{
    QMessageBox* box = nullptr;
    const bool one = QTest::qWaitFor([&] {
        const auto shown = boxes();
        box = shown.size() == 1 ? shown.first() : nullptr;
        return box != nullptr;
    });
    return one ? box : nullptr;
}

bool dismiss(QMessageBox* box)
{
    box->button(QMessageBox::Ok)->click();
    return QTest::qWaitFor([box] { return !boxes().contains(box); });
}

}  // namespace

class TestReports : public QObject {
    Q_OBJECT

private slots:
    void oneAtATimeRepeatsFolded()
    {
        const EMCIDeviceError notFound(QStringLiteral("Resource not found."), QStringLiteral("/c/image/flash/ptdh.wmv"));
        Application->HandleException(nullptr, notFound);
        Application->HandleException(nullptr, EOleException(QStringLiteral("The movie was not found."),
                                                            QStringLiteral("/c/image/flash/zym.swf")));
        Application->HandleException(nullptr, notFound);
        Application->HandleException(nullptr, EOleException(QStringLiteral("The movie was not found."),
                                                            QStringLiteral("/c/image/flash/zym.swf")));

        QMessageBox* first = theBox();
        QVERIFY(first);
        QCOMPARE(first->text(), QStringLiteral("Resource not found."));
        QCOMPARE(first->informativeText(),
                 QStringLiteral("File: ptdh.wmv\nFolder: /c/image/flash\n(EMCIDeviceError)"));
        QVERIFY(dismiss(first));

        QMessageBox* second = theBox();
        QVERIFY(second);
        QCOMPARE(second->text(), QStringLiteral("The movie was not found."));
        QVERIFY(second->informativeText().startsWith("File: zym.swf\nFolder: /c/image/flash\n"));
        QVERIFY(dismiss(second));
        // The repeats were folded: nothing is left.
        QTest::qWait(50);
        QVERIFY(boxes().isEmpty());
    }

    // The box follows the screen in front, also one shown after it.
    void overTheScreenInFront()
    {
        BareForm intro, menu;
        intro.Show();
        Application->HandleException(nullptr, EOutOfResources(QStringLiteral("Not enough timers available")));
        QMessageBox* box = theBox();
        QVERIFY(box);
        QTRY_COMPARE(box->windowHandle()->transientParent(), intro.windowHandle());
        menu.Show();
        intro.Hide();
        QTRY_COMPARE(box->windowHandle()->transientParent(), menu.windowHandle());
        QVERIFY(box->isVisible());
        QVERIFY(dismiss(box));
    }

    // Last: the failure ends the loop, with exit code 1, once it is seen.
    void aFailureEndsTheProgramOnceSeen()
    {
        Application->Fail(EOleSysError(QStringLiteral("Ruffle's files don't work"), QStringLiteral("/c/ruffle")));
        QMessageBox* box = theBox();
        QVERIFY(box);
        QVERIFY(!Application->Terminated());
        QVERIFY(dismiss(box));
        QVERIFY(Application->Terminated());
        QCOMPARE(Application->ExitCode(), 1);
    }
};

int main(int argc, char** argv)
{
    Platform platform;
    TApplication app("test_reports", platform);
    TestReports t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_reports.moc"
