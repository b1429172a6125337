#pragma once
// Forms: borderless top-level screens built from a stored form description,
// with show, hide, deferred release, window state and size constraints.
#include "platform/classes.h"
#include "platform/sysutils.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <map>

namespace tv {

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TPosition { poDesigned, poScreenCenter };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable };

class TForm;
class DisplayHold;

// MaxHeight / MaxWidth cut every change of the window's size; 0 is no limit.
class TSizeConstraints {
public:
    explicit TSizeConstraints(TForm* form) : form_(form) {}
    int MaxHeight() const { return maxHeight_; }
    int MaxWidth() const { return maxWidth_; }
    int MinHeight() const { return minHeight_; }
    int MinWidth() const { return minWidth_; }
    void setMaxHeight(int value);
    void setMaxWidth(int value);
    void setMinHeight(int value);
    void setMinWidth(int value);

private:
    void apply();
    TForm* form_;
    int maxHeight_ = 0, maxWidth_ = 0, minHeight_ = 0, minWidth_ = 0;
};

// Where a maximised window stands: the display's available area, cut down
// to the limits in each direction, at the area's top-left corner.
QRect maximisedBounds(const QRect& available, int maxWidth, int maxHeight);

// The form's published fields and handlers, by the names its stored
// description uses.
class Publisher {
public:
    template <class C>
    void field(const QString& name, C*& ref)
    {
        fields_[name] = [&ref, name](QObject* component) {
            ref = dynamic_cast<C*>(component);
            if (component && !ref)
                throw EReadError(QStringLiteral("Invalid type of field %1").arg(name));
        };
    }
    // A notify handler: void Handler(TObject* Sender).
    template <class F>
    void method(const QString& name, F* form, void (F::*handler)(TObject*))
    {
        methods_[name] = [form, handler](TObject* sender, const EventArgs&) { (form->*handler)(sender); };
    }
    // A command handler: void Handler(TObject* ASender, const QString& command, const QString& args).
    template <class F>
    void method(const QString& name, F* form, void (F::*handler)(TObject*, const QString&, const QString&))
    {
        methods_[name] = [form, handler](TObject* sender, const EventArgs& args) {
            (form->*handler)(sender, args.value(0).toString(), args.value(1).toString());
        };
    }

    std::map<QString, std::function<void(QObject*)>> fields_;
    std::map<QString, EventHandler> methods_;
};

class TForm : public QWidget, public StoredComponent {
    Q_OBJECT
public:
    TForm();
    ~TForm() override;

    // The class name the stored description names for this form ("Tptdh").
    virtual QString formClassName() const = 0;
    // The resource holding the stored description (":/forms/untPtdh.dfm").
    virtual QString formResource() const = 0;

    // Loads the stored description, binds fields and handlers, then runs OnCreate.
    void construct();
    void construct(const QByteArray& description);

    // Showing runs OnShow, places the window and makes it visible at once;
    // Show() also brings it to the front. QWidget::show() and hide() do the
    // same as Show() and Hide() but for the bringing to the front.
    //
    // What the display shows follows once the content is there: while a
    // hosted control of a shown form has not drawn its current content (a
    // new movie or page, or a view just shown), the form shows the picture
    // the display had at its place, and keeps the clicks given meanwhile to
    // pass them on once the content is drawn; at the latest after
    // kDisplayHoldMs (long enough for the menu clicked at the intro's first
    // frame, whose movie player is still loading).
    void Show();
    void Hide();
    static constexpr int kDisplayHoldMs = 4000;
    // The form is showing the display's old picture.
    bool holdsDisplay() const { return hold_ != nullptr; }
    void setVisible(bool visible) override;
    // Destroys the form once the current handler has returned, ahead of input
    // and timers still waiting; a second request comes to nothing.
    void Release();

    bool Visible() const { return isVisible(); }
    int Left() const { return x(); }
    int Top() const { return y(); }
    int Height() const { return height(); }
    int Width() const { return width(); }
    // Each keeps the position.
    void setHeight(int value);
    void setWidth(int value);

    TWindowState WindowState() const { return windowState_; }
    void setWindowState(TWindowState state);
    TPosition Position() const { return position_; }
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    QString Caption() const { return caption_; }
    QColor Color() const { return color_; }
    TSizeConstraints& Constraints() { return constraints_; }
    const TSizeConstraints& Constraints() const { return constraints_; }

    bool readStoredProperty(const QString& name, const StoredValue& value, LoadContext& ctx) override;

protected:
    virtual void publish(Publisher& p) = 0;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyShowGeometry();
    void setColor(const QColor& color);
    bool displayShowsAnotherForm() const;
    bool contentShown() const;
    void onContentChanged();
    void holdDisplay();
    void endHold(bool passClicksOn);

    TWindowState windowState_ = TWindowState::wsNormal;
    TPosition position_ = TPosition::poDesigned;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    QString caption_;
    QColor color_;
    TSizeConstraints constraints_{this};
    EventHandler onCreate_, onShow_;
    bool shownOnce_ = false;
    bool releaseRequested_ = false;
    bool showing_ = false;
    bool contentWasShown_ = true;  // at the last change of a control's content
    DisplayHold* hold_ = nullptr;  // a child of the form
    QTimer holdCap_;
};

// The colour names stored descriptions use (clBlack, clBtnFace, ...).
QColor colorFromIdent(const QString& ident);

}  // namespace tv
