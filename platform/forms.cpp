#include "platform/forms.h"

#include "platform/application.h"
#include "platform/formloader.h"
#include "platform/platform.h"

#include "platform/olectrls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <initializer_list>
#include <utility>

namespace tv {

Q_LOGGING_CATEGORY(lcDisplay, "tavrin.display", QtWarningMsg)

namespace {

// A stored identifier as one of an enumeration's values.
template <class E>
E enumFromIdent(const StoredValue& value, std::initializer_list<std::pair<const char*, E>> names)
{
    const QString s = value.toIdent();
    for (const auto& [name, e] : names)
        if (s == QLatin1String(name))
            return e;
    throw EReadError(QStringLiteral("Invalid property value %1").arg(s));
}

// Carried out ahead of input and timers still waiting.
const QEvent::Type ReleaseEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
}  // namespace

// Over the whole form: the picture the display had at its place, and the
// clicks given on it, kept to be passed on to what is under them once the
// form's content is drawn.
class DisplayHold : public QWidget {
public:
    DisplayHold(QWidget* form, QPixmap picture) : QWidget(form), picture_(std::move(picture))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Made last, it lies over every other child.
        setGeometry(form->rect());
        show();
    }

    struct Held {
        QEvent::Type type;
        QPointF pos;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
    };
    std::vector<Held> clicks;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        if (picture_.isNull())
            p.fillRect(e->rect(), parentWidget()->palette().window());
        else
            p.drawPixmap(e->rect(), picture_, e->rect());
    }
    void mousePressEvent(QMouseEvent* e) override { keep(e->type(), e); }
    void mouseReleaseEvent(QMouseEvent* e) override { keep(e->type(), e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { keep(QEvent::MouseButtonPress, e); }

private:
    void keep(QEvent::Type type, QMouseEvent* e)
    {
        clicks.push_back({type, e->position(), e->button(), e->buttons(), e->modifiers()});
    }
    QPixmap picture_;
};

void TSizeConstraints::setMaxHeight(int value)
{
    if (value == maxHeight_)
        return;
    maxHeight_ = value;
    apply();
}

void TSizeConstraints::setMaxWidth(int value)
{
    if (value == maxWidth_)
        return;
    maxWidth_ = value;
    apply();
}

void TSizeConstraints::setMinHeight(int value)
{
    minHeight_ = value;
    apply();
}

void TSizeConstraints::setMinWidth(int value)
{
    minWidth_ = value;
    apply();
}

void TSizeConstraints::apply()
{
    // Qt cuts every later resize to these, as the limits must; the current
    // size is cut at once too.
    form_->setMaximumSize(maxWidth_ > 0 ? maxWidth_ : QWIDGETSIZE_MAX, maxHeight_ > 0 ? maxHeight_ : QWIDGETSIZE_MAX);
    form_->setMinimumSize(minWidth_, minHeight_);
}

QRect maximisedBounds(const QRect& available, int maxWidth, int maxHeight)
{
    int w = available.width();
    int h = available.height();
    if (maxWidth > 0 && w > maxWidth)
        w = maxWidth;
    if (maxHeight > 0 && h > maxHeight)
        h = maxHeight;
    return QRect(available.topLeft(), QSize(w, h));
}

TForm::TForm() : QWidget(nullptr)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    holdCap_.setSingleShot(true);
    connect(&holdCap_, &QTimer::timeout, this, [this] { endHold(true); });
}

TForm::~TForm()
{
    if (Application)
        Application->formDestroyed(this);
}

void TForm::construct()
{
    QFile file(formResource());
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError(QStringLiteral("Resource %1 not found").arg(formResource()));
    construct(file.readAll());
}

void TForm::construct(const QByteArray& description)
{
    const ObjectDescription root = parseFormDescription(description);
    if (root.className != formClassName())
        throw EReadError(QStringLiteral("Stored description is of class %1, not %2").arg(root.className, formClassName()));
    Publisher publisher;
    publish(publisher);
    // Made of the classes the application was given.
    if (!Application)
        throw EInvalidOperation(QStringLiteral("No application object to make %1 with").arg(formClassName()));
    loadForm(this, root, publisher, Application->platform().components);
    for (TOleControl* control : findChildren<TOleControl*>())
        connect(control, &TOleControl::contentChanged, this, &TForm::onContentChanged);
    if (onCreate_)
        dispatch(this, [&] { onCreate_(this, {}); });
}

void TForm::setHeight(int value)
{
    resize(width(), value);
}

void TForm::setWidth(int value)
{
    resize(value, height());
}

void TForm::setWindowState(TWindowState state)
{
    windowState_ = state;
    if (isVisible())
        applyShowGeometry();
}

void TForm::setColor(const QColor& color)
{
    color_ = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    setAutoFillBackground(true);
}

void TForm::applyShowGeometry()
{
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect avail = screen->availableGeometry();
    if (!shownOnce_ && position_ == TPosition::poScreenCenter && windowState_ != TWindowState::wsMaximized) {
        move(avail.x() + (avail.width() - width()) / 2, avail.y() + (avail.height() - height()) / 2);
    }
    if (windowState_ == TWindowState::wsMaximized) {
        // Maximising asks for the display's area; the size limits then cut
        // it, so a larger display leaves the screen at its top-left corner.
        setGeometry(maximisedBounds(avail, constraints_.MaxWidth(), constraints_.MaxHeight()));
    }
}

void TForm::setVisible(bool visible)
{
    if (!visible) {
        endHold(false);
        QWidget::setVisible(false);
        return;
    }
    if (isVisible()) {
        QWidget::setVisible(true);
        return;
    }
    // OnShow runs before the window comes up; an error in it is reported
    // and the showing goes on.
    if (onShow_)
        dispatch(this, [&] { onShow_(this, {}); });
    applyShowGeometry();
    shownOnce_ = true;
    if (windowState_ == TWindowState::wsMinimized)
        QWidget::setWindowState(QWidget::windowState() | Qt::WindowMinimized);
    // Another screen is on the display where this one comes: it stays there
    // until this one's content is drawn.
    if (!hold_ && displayShowsAnotherForm())
        holdDisplay();
    showing_ = true;
    QWidget::setVisible(true);
    showing_ = false;
    qCDebug(lcDisplay) << formClassName() << "shown";
    contentWasShown_ = contentShown();
    if (hold_ && contentWasShown_)
        endHold(true);
}

void TForm::Show()
{
    // In front of the screens it comes over; with none there, already so.
    const bool over = displayShowsAnotherForm();
    show();
    if (over)
        raise();
    activateWindow();
}

void TForm::Hide()
{
    hide();
}

bool TForm::displayShowsAnotherForm() const
{
    const QRect area = geometry();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* other = qobject_cast<TForm*>(w);
        if (other && other != this && other->isVisible() && !other->isMinimized() && other->geometry().intersects(area))
            return true;
    }
    return false;
}

bool TForm::contentShown() const
{
    for (const TOleControl* control : findChildren<TOleControl*>())
        if (control->isVisibleTo(this) && !control->contentShown())
            return false;
    return true;
}

void TForm::onContentChanged()
{
    // While the form is being shown, its showing looks at the content after.
    if (showing_)
        return;
    const bool wasShown = std::exchange(contentWasShown_, contentShown());
    if (!isVisible() || isMinimized())
        return;
    if (hold_) {
        if (contentWasShown_)
            endHold(true);
    } else if (wasShown && !contentWasShown_) {
        // A control of the shown form changes its content: the display keeps
        // the form's picture until the new content is drawn. (After a hold
        // that ran out, the rest comes as it is drawn.)
        holdDisplay();
    }
}

void TForm::holdDisplay()
{
    // What the display shows at the form's place now: the screen it comes
    // over, or its own last picture.
    QPixmap picture;
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = geometry().translated(-s->geometry().topLeft());
        picture = s->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    }
    hold_ = new DisplayHold(this, std::move(picture));
    qCDebug(lcDisplay) << formClassName() << "holds the display";
    holdCap_.start(kDisplayHoldMs);
}

void TForm::endHold(bool passClicksOn)
{
    const bool capped = hold_ && !holdCap_.isActive();
    holdCap_.stop();
    if (!hold_)
        return;
    const std::vector<DisplayHold::Held> clicks = std::move(hold_->clicks);
    delete std::exchange(hold_, nullptr);
    qCDebug(lcDisplay) << formClassName() << "shows its content" << (capped ? "(held to the end)" : "");
    if (Application)
        emit Application->displaySettled();
    if (!passClicksOn)
        return;
    for (const DisplayHold::Held& c : clicks) {
        QPointer<QWidget> target = childAt(c.pos.toPoint());
        if (!target)
            target = this;
        const QPointF local = target->mapFrom(this, c.pos);
        QMouseEvent event(c.type, local, target->mapToGlobal(local), c.button, c.buttons, c.modifiers);
        QCoreApplication::sendEvent(target, &event);
    }
}

void TForm::Release()
{
    if (releaseRequested_)
        return;
    releaseRequested_ = true;
    QCoreApplication::postEvent(this, new QEvent(ReleaseEvent), Qt::HighEventPriority);
}

bool TForm::event(QEvent* event)
{
    if (event->type() == ReleaseEvent) {
        // Gone once this returns, if it is one of the application's screens.
        if (Application)
            Application->releaseForm(this);
        return true;
    }
    return QWidget::event(event);
}

void TForm::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (!Application)
        return;
    if (Application->MainForm() == this) {
        Application->Terminate();
        return;
    }
    hide();
    // A process with no window left is of no use: the last close ends it.
    for (const auto& f : Application->forms())
        if (f && f->isVisible())
            return;
    Application->Terminate();
}

bool TForm::readStoredProperty(const QString& name, const StoredValue& value, LoadContext& ctx)
{
    if (name == QLatin1String("Left"))
        move(value.toInt(), y());
    else if (name == QLatin1String("Top"))
        move(x(), value.toInt());
    else if (name == QLatin1String("Width") || name == QLatin1String("ClientWidth"))
        setWidth(value.toInt());
    else if (name == QLatin1String("Height") || name == QLatin1String("ClientHeight"))
        setHeight(value.toInt());
    else if (name == QLatin1String("Caption"))
        caption_ = value.toString();
    else if (name == QLatin1String("Color"))
        setColor(colorFromIdent(value.toIdent()));
    else if (name == QLatin1String("BorderStyle")) {
        borderStyle_ = enumFromIdent<TFormBorderStyle>(value, {{"bsNone", TFormBorderStyle::bsNone},
                                                               {"bsSingle", TFormBorderStyle::bsSingle},
                                                               {"bsSizeable", TFormBorderStyle::bsSizeable}});
        setWindowFlag(Qt::FramelessWindowHint, borderStyle_ == TFormBorderStyle::bsNone);
    } else if (name == QLatin1String("Position")) {
        position_ = enumFromIdent<TPosition>(
            value, {{"poScreenCenter", TPosition::poScreenCenter}, {"poDesigned", TPosition::poDesigned}});
    } else if (name == QLatin1String("WindowState")) {
        windowState_ = enumFromIdent<TWindowState>(value, {{"wsNormal", TWindowState::wsNormal},
                                                           {"wsMinimized", TWindowState::wsMinimized},
                                                           {"wsMaximized", TWindowState::wsMaximized}});
    } else if (name == QLatin1String("OnCreate"))
        onCreate_ = ctx.method(value.toIdent());
    else if (name == QLatin1String("OnShow"))
        onShow_ = ctx.method(value.toIdent());
    else if (name.startsWith(QLatin1String("Font.")) || name == QLatin1String("PixelsPerInch")
             || name == QLatin1String("TextHeight") || name == QLatin1String("OldCreateOrder")) {
        // Layout metrics of the design-time font; the sizes are pixels already.
        if (name == QLatin1String("Font.Height")) {
            QFont f = font();
            f.setPixelSize(qAbs(value.toInt()));
            setFont(f);
        }
    } else
        return false;
    return true;
}

QColor colorFromIdent(const QString& ident)
{
    static const QHash<QString, QColor> colors = {
        {QStringLiteral("clBlack"), QColor(0, 0, 0)},
        {QStringLiteral("clWhite"), QColor(255, 255, 255)},
        {QStringLiteral("clBtnFace"), QColor(0xF0, 0xF0, 0xF0)},
        {QStringLiteral("clBtnText"), QColor(0, 0, 0)},
        {QStringLiteral("clWindowText"), QColor(0, 0, 0)},
        {QStringLiteral("clWindow"), QColor(255, 255, 255)},
        {QStringLiteral("clBtnHighlight"), QColor(255, 255, 255)},
        {QStringLiteral("clBtnShadow"), QColor(0xA0, 0xA0, 0xA0)},
    };
    auto it = colors.find(ident);
    if (it != colors.end())
        return *it;
    if (ident.startsWith(QLatin1Char('$'))) {
        // $00BBGGRR
        bool ok = false;
        const uint v = ident.mid(1).toUInt(&ok, 16);
        if (ok)
            return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
    }
    throw EReadError(QStringLiteral("Invalid property value %1").arg(ident));
}

}  // namespace tv
