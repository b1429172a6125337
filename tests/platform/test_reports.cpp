// The application's reports as the user gets them: one box at a time, a
// repeat folded into the one shown or waiting, the file and its folder on
// lines of their own, the box transient for the screen in front, and a
// failure that ends the program once it has been seen; a folder named in
// the locale's code page is named by its own bytes.
#include "content/contentpath.h"
#include "platform/application.h"
#include "platform/forms.h"
#include "platform/platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// What the code under it writes on standard error.
class StderrCapture {
public:
    StderrCapture() : file_(std::tmpfile()), saved_(::dup(2))
    {
        std::fflush(stderr);
        ::dup2(::fileno(file_), 2);
    }
    ~StderrCapture()
    {
        restore();
        std::fclose(file_);
    }
    QByteArray text()
    {
        restore();
        QByteArray all;
        std::rewind(file_);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;)
            all.append(buf, qsizetype(n));
        return all;
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

}  // namespace

class TestReports : public QObject {
    Q_OBJECT

private slots:
    // A failed case leaves no box for the next.
    void cleanup()
    {
        for (QMessageBox* box : boxes())
            dismiss(box);
    }

    void oneAtATimeRepeatsFolded()
    {
        const EMCIDeviceError notFound(QStringLiteral("Resource not found."), QStringLiteral("/c/image/flash/ptdh.wmv"));
        Application->HandleException(nullptr, notFound);
        Application->HandleException(
            nullptr, EOleException(QStringLiteral("The movie was not found."), QStringLiteral("/c/image/flash/zym.swf")));
        Application->HandleException(nullptr, notFound);
        Application->HandleException(
            nullptr, EOleException(QStringLiteral("The movie was not found."), QStringLiteral("/c/image/flash/zym.swf")));

        QMessageBox* first = theBox();
        QVERIFY(first);
        QCOMPARE(first->text(), QStringLiteral("Resource not found."));
        QCOMPARE(first->informativeText(), QStringLiteral("File: ptdh.wmv\nFolder: /c/image/flash\n(EMCIDeviceError)"));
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

    void legacyNamedFolder_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QByteArray>("name");  // its bytes, each ending in a trail byte of 0x5C where the page has one
        QTest::newRow("GBK") << QByteArray("zh_CN.GBK") << QByteArray("\xd6\xd0\xce\xc4\xd5\x5c");
        QTest::newRow("Shift-JIS") << QByteArray("ja_JP.SJIS") << QByteArray("\x83\x5c\x95\x5c");
        QTest::newRow("Big5") << QByteArray("zh_TW.BIG5") << QByteArray("\xa5\x5c");
        QTest::newRow("EUC-KR") << QByteArray("ko_KR.EUC-KR") << QByteArray("\xc7\xd1");
    }

    // Qt 6 takes every file name for UTF-8: a folder named in the locale's
    // code page must still be seen as the folder it is, and the terminal
    // gets its name in the bytes it has.
    void legacyNamedFolder()
    {
        QFETCH(QByteArray, locale);
        QFETCH(QByteArray, name);
        struct Restore {
            std::string locale = std::setlocale(LC_ALL, nullptr);
            ~Restore() { std::setlocale(LC_ALL, locale.c_str()); }
        } restore;
        if (!std::setlocale(LC_ALL, locale.constData()))
            QSKIP("the locale is not installed (scripts/setup-deps.sh makes it)");
        const auto& cp = tavrin::content::CodePage::threadCodePage();
        QTemporaryDir tmp;
        const QByteArray folder = QFile::encodeName(tmp.path()) + '/' + name;
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        QVERIFY(::close(::open((folder + "/a.swf").constData(), O_CREAT | O_WRONLY, 0600)) == 0);
        const QString shown = QString::fromStdU16String(tavrin::content::widen(folder.toStdString(), cp));

        const QList<std::pair<QString, QString>> reports = {
            {shown, QStringLiteral("Folder: %1\n(EOleSysError)").arg(shown)},
            {shown + "/a.swf", QStringLiteral("File: a.swf\nFolder: %1\n(EOleSysError)").arg(shown)},
        };
        for (const auto& [file, detail] : reports) {
            StderrCapture err;
            Application->HandleException(nullptr, EOleSysError(QStringLiteral("Ruffle's files don't work"), file));
            const QByteArray line = err.text();
            QMessageBox* box = theBox();
            QVERIFY(box);
            QCOMPARE(box->informativeText(), detail);
            const QByteArray named = " (" + folder + (file == shown ? "" : "/a.swf") + ")\n";
            QVERIFY2(line.endsWith(named), line.constData());
            QVERIFY(dismiss(box));
        }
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
