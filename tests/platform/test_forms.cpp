// The class-library layer: stored descriptions, forms, panel, timer,
// release, size limits, hosted controls and the dispatch of errors.
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/extctrls.h"
#include "platform/formloader.h"
#include "platform/forms.h"
#include "platform/platform.h"
#include "support/fakecontrols.h"
#include "support/recorder.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

using namespace tv;
using testing_support::ErrorRecorder;
using testing_support::FakeControl;

namespace {

// Form under test for kForm. Its handlers write to calls, so a test checks both what ran and in
// which order.
class TestForm : public TForm {
public:
    // These pointers stay null until construct() has matched the names given in publish() with the
    // components of the description.
    TPanel* pnlA = nullptr;
    TPanel* pnlB = nullptr;
    TTimer* tmr = nullptr;
    QStringList calls;
    // Taken inside FormCreate, since looking at the panels after construct() would not tell
    // whether they were there in time for the handler.
    bool panelExistedAtCreate = false;
    // Runs between the "create" and "create done" entries. A body that throws leaves the second
    // entry out, which shows that the rest of the handler was skipped.
    std::function<void()> onCreateBody;

    void FormCreate(TObject*)
    {
        panelExistedAtCreate = pnlA && pnlB;
        calls << QStringLiteral("create");
        // An empty std::function throws when called, and most tests leave this one unset.
        if (onCreateBody)
            onCreateBody();
        calls << QStringLiteral("create done");
    }
    void PanelClick(TObject* sender) { calls << QStringLiteral("click %1").arg(sender->objectName()); }
    void Tick(TObject*) { calls << QStringLiteral("tick"); }

    // Must equal the class on the first line of the description: "frm: TOther" makes construct()
    // fail.
    QString formClassName() const override { return QStringLiteral("TTestForm"); }
    QString formResource() const override { return QStringLiteral(":/none"); }

protected:
    // The strings here are what the description refers to. A handler name missing here, such as
    // Tock, fails the construction, and so does a field published here that has no component in
    // the description.
    void publish(Publisher& p) override
    {
        p.field(QStringLiteral("pnlA"), pnlA);
        p.field(QStringLiteral("pnlB"), pnlB);
        p.field(QStringLiteral("tmr"), tmr);
        p.method(QStringLiteral("FormCreate"), this, &TestForm::FormCreate);
        p.method(QStringLiteral("PanelClick"), this, &TestForm::PanelClick);
        p.method(QStringLiteral("Tick"), this, &TestForm::Tick);
    }
};

// A TestForm the application can create itself: its description is a file.
class StoredTestForm : public TestForm {
public:
    // Static because CreateForm makes the object itself and leaves no moment to hand it a path. It
    // must be set before the first form of this class is created; createStoredForm() sees to that.
    static inline QString resource;
    QString formResource() const override { return resource; }
};

// The caption joins a quoted part, character 233 and another quoted part in which '' stands for
// one quote, giving Québec 'x'. The panels overlap on purpose: pnlA covers 0 to 199 and pnlB 100
// to 299 both ways, so (150, 150) lies in both and (50, 50) in pnlA alone.
const QByteArray kForm = R"(object frm: TTestForm
  Left = 10
  Top = 20
  BorderStyle = bsNone
  Caption = 'Qu'#233'bec ''x'''
  ClientHeight = 300
  ClientWidth = 400
  Color = clBlack
  OnCreate = FormCreate
  object pnlA: TPanel
    Left = 0
    Top = 0
    Width = 200
    Height = 200
    OnClick = PanelClick
  end
  object pnlB: TPanel
    Left = 100
    Top = 100
    Width = 200
    Height = 200
    Caption = 'B'
    OnClick = PanelClick
  end
  object tmr: TTimer
    Enabled = False
    Interval = 50
    OnTimer = Tick
  end
end
)";

// A hosted control whose drawing of its content the test decides, and whose
// view notes the clicks it gets.
class ClickView : public QWidget {
public:
    QList<QPoint> presses, releases;

protected:
    void mousePressEvent(QMouseEvent* e) override { presses << e->position().toPoint(); }
    void mouseReleaseEvent(QMouseEvent* e) override { releases << e->position().toPoint(); }
};

class DrawingObject : public OleObject {
public:
    QWidget* widget() override { return &view; }
    void putProperty(int, const QVariant&) override {}
    QVariant invoke(int, const QVariantList&) override { return {}; }
    bool contentShown() const override { return drawn; }
    // The flag changes before contentChanged() is called, so that a listener asking contentShown()
    // in reply gets the new answer. The call is made even when the value stays the same.
    void setDrawn(bool value)
    {
        drawn = value;
        contentChanged();
    }
    // A member, not a heap object: it has to be destroyed before any widget that is its parent,
    // because a QWidget deletes the children it still has.
    ClickView view;
    bool drawn = true;
};

const QString kDrawingClsid = QStringLiteral("{D4A3}");

class TDrawing : public TOleControl {
public:
    // The registry is searched for kDrawingClsid during construction, so registerDrawing() has to
    // come first; an unregistered class throws EOleSysError.
    TDrawing(const ControlRegistry& registry, QWidget* parent) : TOleControl(registry, kDrawingClsid, parent) {}
    // The cast is unchecked. It holds because the factory registered under kDrawingClsid makes a
    // DrawingObject.
    DrawingObject* drawing() const { return static_cast<DrawingObject*>(oleObject()); }

protected:
    int eventDispId(const QString&) const override { return -1; }
};

class DrawingForm : public TForm {
public:
    TDrawing* ctl = nullptr;
    QString formClassName() const override { return QStringLiteral("TDrawingForm"); }
    QString formResource() const override { return QStringLiteral(":/none"); }

protected:
    void publish(Publisher& p) override { p.field(QStringLiteral("ctl"), ctl); }
};

// The control fills the whole client area from (0, 0), so a point of the form has the same
// coordinates in the control's view. The click checks rely on this.
const QByteArray kDrawingForm = R"(object frm: TDrawingForm
  BorderStyle = bsNone
  ClientHeight = 300
  ClientWidth = 400
  object ctl: TDrawing
    Left = 0
    Top = 0
    Width = 400
    Height = 300
  end
end
)";

// Two registrations are needed: the hosted object under its class id, and the component under the
// name the description uses. The second keeps a pointer into platform, which must therefore
// outlive every use of the factory.
void registerDrawing(Platform& platform)
{
    platform.controls.registerClass(kDrawingClsid, [](QWidget*) { return std::make_unique<DrawingObject>(); });
    ControlRegistry* registry = &platform.controls;
    platform.components.registerClass(QStringLiteral("TDrawing"), [registry](TForm*, QWidget* parent) -> QObject* {
        return new TDrawing(*registry, parent);
    });
}

// A screen of the application's, made as the start-up makes its screens.
StoredTestForm* createStoredForm()
{
    // Static, so the file lasts until the program ends: a QTemporaryFile is removed when
    // destroyed, and later calls create forms from the same path.
    static QTemporaryFile description;
    if (!description.isOpen()) {
        description.open();
        description.write(kForm);
        // The description is read back by file name, so the bytes must have left this object's
        // write buffer before a form is created.
        description.flush();
        StoredTestForm::resource = description.fileName();
    }
    StoredTestForm* form = nullptr;
    Application->CreateForm(form);
    return form;
}

// Replaces every occurrence of from. Text that does not occur gives kForm back unchanged, so a row
// in the bad descriptions would then fail with "construction went through".
QByteArray replaced(const QByteArray& from, const QByteArray& to)
{
    QByteArray s = kForm;
    s.replace(from, to);
    return s;
}

}  // namespace

class TestForms : public QObject {
    Q_OBJECT
    ErrorRecorder errors;

private slots:
    // QtTest calls this before each test function and each data row, so messages from one case do
    // not count in the next.
    void init()
    {
        errors.install();
        errors.clear();
    }

    void loadsComponentsThenRunsOnCreate()
    {
        TestForm f;
        f.construct(kForm);
        QVERIFY(f.panelExistedAtCreate);
        QCOMPARE(f.calls, QStringList({"create", "create done"}));
        QCOMPARE(f.Caption(), QStringLiteral("Qu\u00e9bec 'x'"));
        QCOMPARE(f.geometry(), QRect(10, 20, 400, 300));
        QCOMPARE(f.BorderStyle(), TFormBorderStyle::bsNone);
        QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(f.pnlB->geometry(), QRect(100, 100, 200, 200));
        QCOMPARE(f.pnlB->Caption(), QStringLiteral("B"));
        QVERIFY(!f.tmr->running());
        // A later sibling lies over an earlier one.
        QCOMPARE(f.childAt(150, 150), f.pnlB);
        // Outside the overlap pnlA is still reached, so the check above is about stacking and not
        // about pnlB covering everything.
        QCOMPARE(f.childAt(50, 50), f.pnlA);
    }

    void badDescriptionsFailTheConstruction_data()
    {
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown class") << replaced("pnlB: TPanel", "pnlB: TNoSuch") << "Class TNoSuch not found";
        QTest::newRow("unknown property") << replaced("Caption = 'B'", "Colour = 'B'") << "Property Colour does not exist";
        QTest::newRow("unknown handler") << replaced("OnTimer = Tick", "OnTimer = Tock") << "no method Tock";
        QTest::newRow("wrong value kind") << replaced("Interval = 50", "Interval = 'x'") << "Integer expected";
        QTest::newRow("unterminated string") << replaced("'B'", "'B") << "Unterminated string";
        // The last "end" in the text closes the form itself; cutting there leaves every component
        // complete and only the form open.
        QTest::newRow("missing end") << kForm.left(kForm.lastIndexOf("end")) << "'end' expected";
        QTest::newRow("other form class") << replaced("frm: TTestForm", "frm: TOther") << "of class TOther";
        // The component is valid under its new name; what fails is the published field tmr, which
        // is left without a component.
        QTest::newRow("field without component") << replaced("object tmr: TTimer", "object tmr2: TTimer") << "Field tmr";
        QTest::newRow("bad colour") << replaced("clBlack", "clNoColour") << "clNoColour";
    }
    void badDescriptionsFailTheConstruction()
    {
        QFETCH(QByteArray, description);
        QFETCH(QString, message);
        TestForm f;
        try {
            f.construct(description);
            QFAIL("construction went through");
        } catch (const EReadError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        // In several rows, the missing end among them, the OnCreate line has been read before the
        // fault turns up. The handler must still not have run, so it has to wait for the whole
        // description.
        QVERIFY(!f.calls.contains("create"));
    }

    void onCreateErrorIsReportedAndTheRestSkipped()
    {
        TestForm f;
        // Thrown from inside FormCreate, the error is caught on the way out of construct() and
        // goes to the recorder with its class name and message.
        f.onCreateBody = [] { throw EMCIDeviceError(QStringLiteral("boom")); };
        f.construct(kForm);  // does not throw
        QCOMPARE(f.calls, QStringList({"create"}));
        QCOMPARE(errors.messages, QStringList({"boom"}));
        QCOMPARE(errors.classes, QStringList({"EMCIDeviceError"}));
    }

    void sizeSettersKeepPositionAndLimitsCut()
    {
        TestForm f;
        f.construct(kForm);
        f.setHeight(768);
        f.setWidth(1024);
        QCOMPARE(f.geometry(), QRect(10, 20, 1024, 768));
        // The limits are taken from the size just set, 1024 by 768, and do not alter it; they act
        // on the resizes that follow.
        f.Constraints().setMaxHeight(f.Height());
        f.Constraints().setMaxWidth(f.Width());
        QCOMPARE(f.Constraints().MaxHeight(), 768);
        QCOMPARE(f.Constraints().MinWidth(), 0);
        f.resize(1600, 1200);
        QCOMPARE(f.size(), QSize(1024, 768));
        f.resize(640, 1200);
        // Each side is cut on its own: of 640 by 1200 only the height exceeds its limit, so the
        // width stays 640.
        QCOMPARE(f.size(), QSize(640, 768));
        QCOMPARE(f.pos(), QPoint(10, 20));
    }

    void maximisedBoundsOnDisplays_data()
    {
        QTest::addColumn<QRect>("display");
        QTest::addColumn<int>("maxW");
        QTest::addColumn<int>("maxH");
        QTest::addColumn<QRect>("bounds");
        QTest::newRow("1280x1024") << QRect(0, 0, 1280, 1024) << 1024 << 768 << QRect(0, 0, 1024, 768);
        QTest::newRow("1024x768") << QRect(0, 0, 1024, 768) << 1024 << 768 << QRect(0, 0, 1024, 768);
        QTest::newRow("800x600") << QRect(0, 0, 800, 600) << 1024 << 768 << QRect(0, 0, 800, 600);
        // Each side takes the smaller of display and limit: the width is cut to the limit, 1024,
        // and the height to the display, 720.
        QTest::newRow("1280x720") << QRect(0, 0, 1280, 720) << 1024 << 768 << QRect(0, 0, 1024, 720);
        QTest::newRow("900x1024") << QRect(0, 0, 900, 1024) << 1024 << 768 << QRect(0, 0, 900, 768);
        // A limit of 0 means no limit, so the bounds are the whole display.
        QTest::newRow("no limits") << QRect(0, 0, 1280, 1024) << 0 << 0 << QRect(0, 0, 1280, 1024);
        // The corner comes from the display, so the left edge is 1280 and not 0.
        QTest::newRow("second display") << QRect(1280, 0, 1920, 1080) << 1024 << 768 << QRect(1280, 0, 1024, 768);
    }
    void maximisedBoundsOnDisplays()
    {
        QFETCH(QRect, display);
        QFETCH(int, maxW);
        QFETCH(int, maxH);
        QFETCH(QRect, bounds);
        QCOMPARE(maximisedBounds(display, maxW, maxH), bounds);
    }

    void showMaximisedStandsAtTopLeftCutToLimits()
    {
        TestForm f;
        f.construct(kForm);
        f.setWindowState(TWindowState::wsMaximized);
        f.Constraints().setMaxHeight(300);
        f.Constraints().setMaxWidth(400);
        f.Show();
        const QRect avail = f.screen()->availableGeometry();
        // The expected value is worked out from the screen the form is on, so the test does not
        // depend on the size of the display it runs under.
        QCOMPARE(f.geometry(), maximisedBounds(avail, 400, 300));
        QVERIFY(f.isVisible());
        f.Hide();
        QVERIFY(!f.isVisible());
    }

    void releaseIsDeferredAheadOfWaitingEventsAndHappensOnce()
    {
        StoredTestForm* f = createStoredForm();
        QPointer<TestForm> alive(f);
        QStringList order;
        // An ordinary event already waiting when the release is asked for.
        QTimer::singleShot(0, [&] { order << (alive ? "timer: form alive" : "timer: form gone"); });
        // Asked for twice to show that a second request, made while the first is pending, does no
        // harm.
        f->Release();
        f->Release();
        // Release() must return with the form intact, since a form may ask for it from one of its
        // own handlers.
        QVERIFY(alive);
        QTRY_VERIFY(!alive);
        // The timer was queued first yet finds the form gone, so the release overtook it. Waiting
        // here also keeps order and alive in scope until the lambda, which holds references to
        // them, has run.
        QTRY_COMPARE(order, QStringList({"timer: form gone"}));
        QVERIFY(Application->forms().empty());
        QCOMPARE(Application->MainForm(), nullptr);
    }

    void releaseLeavesAFormTheApplicationDoesNotOwn()
    {
        TestForm f;
        f.construct(kForm);
        f.Release();
        // Delivers at once whatever Release() may have posted to the form. f lives on the stack,
        // so a delete at this point would be fatal.
        QCoreApplication::sendPostedEvents(&f);
        QVERIFY(f.pnlA);  // still whole; its owner here is this test
    }

    void panelClickAndTimerTickReachHandlers()
    {
        TestForm f;
        f.construct(kForm);
        f.resize(400, 300);
        f.show();
        QTest::mouseClick(f.pnlB, Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseClick(f.pnlA, Qt::LeftButton, {}, QPoint(10, 10));
        f.tmr->setEnabled(true);
        QVERIFY(f.tmr->running());
        QTRY_VERIFY(f.calls.contains("tick"));
        f.tmr->setEnabled(false);
        QVERIFY(!f.tmr->running());
        // The first two entries come from FormCreate. The timer was enabled only after both
        // clicks, so no tick can stand between them.
        QCOMPARE(f.calls.mid(2, 2), QStringList({"click pnlB", "click pnlA"}));
    }

    void errorsInHandlersAreReportedNotThrown()
    {
        TestForm f;
        f.construct(kForm);
        // Takes the place of the PanelClick handler that the description attached.
        f.pnlA->OnClick = [](TObject*, const EventArgs&) { throw EOleException(QStringLiteral("refused")); };
        f.pnlA->Click();  // returns normally
        // The second click shows that an error does not detach the handler: both are reported.
        f.pnlA->Click();
        QCOMPARE(errors.messages, QStringList({"refused", "refused"}));
    }

    void hostedControlNeedsARegisteredClass()
    {
        ControlRegistry registry;
        struct Probe : TOleControl {
            explicit Probe(const ControlRegistry& r) : TOleControl(r, QStringLiteral("{1234}"), nullptr) {}
            int eventDispId(const QString&) const override { return -1; }
        };
        // Tried before the registration below, so the same class id is seen to fail first and to
        // work once registered.
        QVERIFY_THROWS_EXCEPTION(EOleSysError, Probe{registry});
        registry.registerClass(QStringLiteral("{1234}"),
                               [](QWidget*) { return std::make_unique<FakeControl>(QStringLiteral("{1234}")); });
        Probe p(registry);
        tv::setControlHeight(&p, 200);
        tv::setControlWidth(&p, 300);
        // The hosted widget fills its control and follows each size setter, even though the
        // control is not shown here.
        QCOMPARE(p.oleObject()->widget()->geometry(), QRect(0, 0, 300, 200));
        QCOMPARE(p.oleObject()->widget()->parentWidget(), &p);
    }

    // A form shown where another one is keeps the display's old picture
    // until its control has drawn its content, or at the latest for the
    // hold's time; a click given on the old picture meanwhile reaches the
    // control then. The same when a control of a shown form changes its
    // content. A form hidden meanwhile drops the clicks.
    void formHoldsTheDisplayUntilItsControlHasDrawn_data()
    {
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<bool>("whileShown");
        QTest::newRow("shown, then drawn") << true << false;
        QTest::newRow("shown, never drawn") << false << false;
        QTest::newRow("new content on a shown form") << true << true;
    }
    void formHoldsTheDisplayUntilItsControlHasDrawn()
    {
        QFETCH(bool, drawn);
        QFETCH(bool, whileShown);
        DrawingForm before, after;
        before.construct(kDrawingForm);
        after.construct(kDrawingForm);
        before.show();
        QVERIFY(!before.holdsDisplay());
        if (whileShown) {
            // The new form comes up with its content already drawn, so no hold is running when the
            // content changes further down.
            after.show();
            before.hide();
            QVERIFY(!after.holdsDisplay());
        }
        DrawingObject* drawing = after.ctl->drawing();
        // On a form already shown this call starts the hold. Otherwise nothing is held until
        // show() below finds the content not drawn.
        drawing->setDrawn(false);
        if (!whileShown)
            after.show();
        QVERIFY(after.isVisible());
        QVERIFY(after.holdsDisplay());
        // The click lands on what covers the form, not on the control.
        QWidget* cover = after.childAt(50, 60);
        QVERIFY(cover && cover != &drawing->view);
        QTest::mouseClick(cover, Qt::LeftButton, {}, QPoint(50, 60));
        QVERIFY(drawing->view.presses.isEmpty());
        if (drawn)
            drawing->setDrawn(true);
        // Drawing ends the hold at once, without a turn of the event loop; without it the hold
        // must still be on.
        QVERIFY(after.holdsDisplay() != drawn);
        // For the row that is never drawn, only the hold's own time limit can end it. Four times
        // that limit leaves room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!after.holdsDisplay(), 4 * TForm::kDisplayHoldMs);
        QCOMPARE(after.childAt(50, 60), &drawing->view);
        // The click kept from the cover arrives exactly once, press and release, at the point
        // where it was given.
        QCOMPARE(drawing->view.presses, QList<QPoint>{QPoint(50, 60)});
        QCOMPARE(drawing->view.releases, QList<QPoint>{QPoint(50, 60)});

        // One row gets here with its content still not drawn. Going to drawn and back gives every
        // row a fresh change, and so a new hold.
        drawing->setDrawn(true);
        drawing->setDrawn(false);
        QVERIFY(after.holdsDisplay());
        QTest::mouseClick(after.childAt(50, 60), Qt::LeftButton, {}, QPoint(10, 10));
        after.hide();
        QVERIFY(!after.holdsDisplay());
        // Drawing after the form was hidden would deliver the kept click if it had not been
        // dropped; the count stays at the one press from before.
        drawing->setDrawn(true);
        QCOMPARE(drawing->view.presses.size(), 1);
    }

    void closingTheLastVisibleScreenTerminates()
    {
        // A termination left over from an earlier test would let the last check pass without
        // either close having caused it.
        QVERIFY(!Application->Terminated());
        // The first is the main form and stays hidden; the other two are
        // screens the application holds, as after the intro's hand-over.
        createStoredForm();
        StoredTestForm* a = createStoredForm();
        StoredTestForm* b = createStoredForm();
        a->show();
        b->show();
        a->close();
        QVERIFY(!a->isVisible());
        QVERIFY(!Application->Terminated());  // b is still visible
        b->close();
        QVERIFY(!b->isVisible());
        QVERIFY(Application->Terminated());
        // These forms belong to the application, so they are destroyed through it and not deleted
        // here.
        Application->DestroyForms();
    }
};

int main(int argc, char** argv)
{
    // Declared before the application, which is given a reference to it, so that it is destroyed
    // after it.
    Platform platform;
    // Both registrations precede the tests because a description names its components by class,
    // and an unknown name fails the construction.
    registerPlatformClasses(platform.components);
    registerDrawing(platform);
    TApplication app("test_forms", platform);
    TestForms t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_forms.moc"
