#include "platform/forms.h"

#include "platform/application.h"
#include "platform/formloader.h"
#include "platform/platform.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <initializer_list>
#include <utility>

namespace tv {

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
}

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

void TForm::Show()
{
    if (!isVisible()) {
        // OnShow runs before the window comes up; an error in it is reported
        // and the showing goes on.
        if (onShow_)
            dispatch(this, [&] { onShow_(this, {}); });
        applyShowGeometry();
        shownOnce_ = true;
        if (windowState_ == TWindowState::wsMinimized)
            showMinimized();
        else
            show();
    }
    // The offscreen platform has no stacking to change.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        raise();
        activateWindow();
    }
}

void TForm::Hide()
{
    hide();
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
        position_ = enumFromIdent<TPosition>(value, {{"poScreenCenter", TPosition::poScreenCenter},
                                          {"poDesigned", TPosition::poDesigned}});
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
