/*
 * Drives a media device from a widget that is also a strip of buttons. Commands go down to the
 * device, and its frame callback brings pictures back, which are either handed to a panel or
 * painted over the widget's own buttons. Open has to succeed before Play, Pause, Stop or a seek,
 * which throw otherwise; a failure code from an open device is kept for the caller to read. Close
 * drops the device, the rectangle and the kept error but leaves file name and display, so Open can
 * run again.
 */
#include "platform/mplayer.h"

#include "content/contentpath.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/extctrls.h"
#include "platform/media.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <qdrawutil.h>

#include <array>

namespace tv {

namespace {

constexpr int kButtonCount = 9;
// A name's index is both its TMPBtnType value and its bit number, so this order has to follow the
// enum: btStop at index 2 becomes bit 4.
constexpr std::array<const char*, kButtonCount> kButtonNames = {"btPlay", "btPause", "btStop",   "btNext", "btPrev",
                                                                "btStep", "btBack",  "btRecord", "btEject"};

// The player's own code for a display it can't draw into.
constexpr int kNoDisplayWindow = 1000;

constexpr TButtonSet bit(int button)
{
    return 1u << button;
}

// Turns a stored list of button names into a mask: btPlay and btStop give 1 | 4 = 5. An empty list
// gives 0 and a repeated name changes nothing. An unknown name throws before anything is returned,
// so the caller's field keeps its former value.
TButtonSet readButtonSet(const StoredValue& value)
{
    if (value.kind != StoredValue::Kind::Set)
        throw EReadError(QStringLiteral("Invalid property value: %1").arg(value.describe()));
    TButtonSet set = 0;
    for (const QString& item : value.items) {
        const auto it = std::find_if(kButtonNames.begin(), kButtonNames.end(),
                                     [&](const char* n) { return item == QLatin1String(n); });
        if (it == kButtonNames.end())
            throw EReadError(QStringLiteral("Invalid property value: %1").arg(item));
        set |= bit(int(it - kButtonNames.begin()));
    }
    return set;
}

// The video's file as the user finds it on disk, for the reports.
QString localName(const QByteArray& fileName)
{
    namespace content = tavrin::content;
    const content::CodePage& cp = content::CodePage::threadCodePage();
    return QString::fromStdU16String(content::widen(content::toLocalPath8(fileName.toStdString(), cp), cp));
}

// Returns the error instead of throwing it, so the throw stays visible in each command that needs
// an open device.
EMCIDeviceError notOpen(const QByteArray& fileName)
{
    return EMCIDeviceError(QStringLiteral("No MCI device open"), localName(fileName));
}

// A simple glyph per button, drawn in a square box.
void drawGlyph(QPainter& p, TMPBtnType button, const QRectF& box)
{
    const qreal l = box.left(), t = box.top(), w = box.width(), h = box.height();
    // With x1 below x0 the same path points left, which is how btPrev and btBack mirror btNext and
    // btStep.
    auto tri = [&](qreal x0, qreal x1) {  // points right when x1 > x0
        QPainterPath path;
        path.moveTo(l + x0 * w, t);
        path.lineTo(l + x1 * w, t + h / 2);
        path.lineTo(l + x0 * w, t + h);
        path.closeSubpath();
        p.drawPath(path);
    };
    auto bar = [&](qreal x0, qreal x1) { p.drawRect(QRectF(l + x0 * w, t, (x1 - x0) * w, h)); };
    switch (button) {
    case TMPBtnType::btPlay: tri(0.2, 0.9); break;
    case TMPBtnType::btPause:
        bar(0.15, 0.4);
        bar(0.6, 0.85);
        break;
    case TMPBtnType::btStop: bar(0.1, 0.9); break;
    case TMPBtnType::btNext:
        tri(0.1, 0.7);
        bar(0.75, 0.9);
        break;
    case TMPBtnType::btPrev:
        bar(0.1, 0.25);
        tri(0.9, 0.3);
        break;
    case TMPBtnType::btStep:
        tri(0.0, 0.5);
        tri(0.5, 1.0);
        break;
    case TMPBtnType::btBack:
        tri(0.5, 0.0);
        tri(1.0, 0.5);
        break;
    case TMPBtnType::btRecord: p.drawEllipse(box.adjusted(w * 0.1, h * 0.1, -w * 0.1, -h * 0.1)); break;
    case TMPBtnType::btEject: {
        QPainterPath path;
        path.moveTo(l, t + h * 0.6);
        path.lineTo(l + w / 2, t);
        path.lineTo(l + w, t + h * 0.6);
        path.closeSubpath();
        p.drawPath(path);
        p.drawRect(QRectF(l, t + h * 0.75, w, h * 0.25));
        break;
    }
    }
}

QColor glyphColor(TMPBtnType button)
{
    switch (button) {
    case TMPBtnType::btPlay: return QColor(0, 128, 0);
    case TMPBtnType::btPause: return QColor(192, 160, 0);
    case TMPBtnType::btStop: return QColor(192, 0, 0);
    case TMPBtnType::btRecord: return QColor(128, 0, 0);
    default: return QColor(0, 0, 128);
    }
}

}  // namespace

// The media system is held by reference and not owned, so it has to outlive the player. The
// fallback order is the argument, then the application's system, then GStreamer.
TMediaPlayer::TMediaPlayer(QWidget* parent, media::System* media)
    : QWidget(parent), media_(media         ? *media
                              : Application ? Application->Media()
                                            : media::gstreamerSystem())
{
    setFocusPolicy(Qt::StrongFocus);
    resize(253, 30);
}

TMediaPlayer::~TMediaPlayer()
{
    Close();
}

void TMediaPlayer::setDisplay(QWidget* display)
{
    if (display == display_)
        return;
    // Has to run before the pointer changes, because it wipes whichever display is current;
    // afterwards the old panel would keep its last picture.
    clearPicture();
    display_ = display;
    if (device_ && device_->hasVideo())
        applyDisplay();
}

// Has an effect only while a video is open, and Close resets the rectangle, so it has to be set
// again after each Open.
void TMediaPlayer::setDisplayRect(const QRect& rect)
{
    if (!device_ || !device_->hasVideo())
        return;
    displayRect_ = rect;
    keep(0);
    presentFrame();
}

void TMediaPlayer::Open()
{
    if (device_)
        Close();
    // Cleared before the device is opened, not after, so that a display refused by applyDisplay
    // further down still shows in Error().
    keep(0);
    // Held locally until opening has succeeded; a failure therefore leaves the player closed, not
    // half open.
    std::unique_ptr<media::Device> device;
    try {
        device = media_.open(fileName_);
    } catch (EMCIDeviceError& e) {
        if (e.message().isEmpty())
            throw EMCIDeviceError(QStringLiteral("Unknown error code"), localName(fileName_));
        // The exception is caught by reference and completed in place, so the bare throw passes on
        // the same object with the file name added.
        if (e.fileName().isEmpty())
            e.setFileName(localName(fileName_));
        throw;
    }
    if (!device)
        throw EMCIDeviceError(QStringLiteral("Unknown error code"), localName(fileName_));
    device_ = std::move(device);
    // Capturing this is sound because the player owns the device, and Close destroys it before the
    // player goes.
    device_->frameReady = [this] { presentFrame(); };
    if (device_->hasVideo())
        applyDisplay();
    update();
}

// Accepts the player itself or a TPanel. Any other widget is refused without throwing: the device
// stays open and can play, but no picture is shown until another display is set.
void TMediaPlayer::applyDisplay()
{
    if (!display_)
        return;
    if (display_ != this && !qobject_cast<TPanel*>(display_.data())) {
        // Refused like a failing window command: kept, and the display forgotten.
        error_ = kNoDisplayWindow;
        // Written directly instead of through keep(), which would ask the device for the text of a
        // code that is the player's own.
        errorMessage_ = QStringLiteral("The display is not a window the player can draw into");
        display_ = nullptr;
        return;
    }
    presentFrame();
}

// A null rectangle means the whole display, so a video fills its panel until setDisplayRect
// narrows it.
QRect TMediaPlayer::pictureRect() const
{
    return displayRect_.isNull() && display_ ? display_->rect() : displayRect_;
}

void TMediaPlayer::presentFrame()
{
    if (!device_ || !device_->hasVideo() || !display_)
        return;
    // The player can't paint outside a paint event, so it only asks for one, and paintEvent
    // fetches the frame then. A panel is given the frame at once.
    if (display_ == this) {
        update();
        return;
    }
    if (auto* panel = qobject_cast<TPanel*>(display_.data())) {
        const QImage frame = device_->currentFrame();
        // With no frame available yet, the panel keeps what it already shows.
        if (!frame.isNull())
            panel->setPicture(frame, pictureRect());
    }
}

void TMediaPlayer::clearPicture()
{
    if (auto* panel = qobject_cast<TPanel*>(display_.data()))
        panel->clearPicture();
    else if (display_ == this)
        update();
}

// Zero clears both code and text, so a successful command wipes an earlier failure. A non-zero
// code always ends up with some text, even if the device has none for it.
void TMediaPlayer::keep(int code)
{
    error_ = code;
    errorMessage_.clear();
    if (code) {
        errorMessage_ = device_ ? device_->errorText(code) : QString();
        if (errorMessage_.isEmpty())
            errorMessage_ = QStringLiteral("Unknown error code");
    }
}

void TMediaPlayer::Play()
{
    if (!device_)
        throw notOpen(fileName_);
    keep(0);
    if (autoRewind_) {
        const qint64 length = device_->length();
        // At length 5000, position 5000 rewinds while 4999 plays on from there. A length of 0 or
        // less never triggers a rewind.
        if (length > 0 && device_->position() >= length)
            keep(device_->seek(0));
    }
    // Kept only on failure: passing a successful 0 to keep() would erase the code of a rewind that
    // has just failed.
    if (const int rc = device_->play())
        keep(rc);
}

void TMediaPlayer::Pause()
{
    if (!device_)
        throw notOpen(fileName_);
    // Pressed again, Pause resumes.
    keep(device_->isPaused() ? device_->play() : device_->pause());
}

void TMediaPlayer::Stop()
{
    if (!device_)
        throw notOpen(fileName_);
    keep(device_->stop());
}

void TMediaPlayer::Close()
{
    if (!device_)
        return;
    // The picture goes first, while the display is still known to hold it. If the display widget
    // has been destroyed, the QPointer is null and this does nothing.
    clearPicture();
    device_.reset();  // stops picture and sound
    displayRect_ = QRect();
    keep(0);
    update();
}

qint64 TMediaPlayer::Position() const
{
    return device_ ? device_->position() : 0;
}

void TMediaPlayer::setPosition(qint64 ms)
{
    if (!device_)
        throw notOpen(fileName_);
    keep(device_->seek(ms));
}

qint64 TMediaPlayer::Length() const
{
    return device_ ? device_->length() : 0;
}

TMPModes TMediaPlayer::Mode() const
{
    if (!device_)
        return TMPModes::mpNotReady;
    if (device_->isPlaying())
        return TMPModes::mpPlaying;
    if (device_->isPaused())
        return TMPModes::mpPaused;
    return TMPModes::mpStopped;
}

bool TMediaPlayer::readStoredProperty(const QString& name, const StoredValue& value, LoadContext& ctx)
{
    if (readControlProperty(this, name, value))
        return true;
    if (name == QLatin1String("VisibleButtons")) {
        visibleButtons_ = readButtonSet(value);
        // Hiding the focused button would leave the focus on something not drawn. With focus on 0
        // and only btStop and btEject visible, it moves to 2.
        if (!(visibleButtons_ & bit(focusedButton_)))
            moveButtonFocus(1);
    } else if (name == QLatin1String("EnabledButtons")) {
        enabledButtons_ = readButtonSet(value);
    } else if (name == QLatin1String("ColoredButtons")) {
        coloredButtons_ = readButtonSet(value);
    } else if (name == QLatin1String("Display")) {
        auto* widget = qobject_cast<QWidget*>(ctx.component(value.toIdent()));
        if (!widget)
            throw EReadError(QStringLiteral("Invalid property value: %1").arg(value.describe()));
        setDisplay(widget);
    } else if (name == QLatin1String("AutoRewind")) {
        setAutoRewind(value.toBool());
    } else if (name == QLatin1String("AutoOpen")) {
        value.toBool();  // the forms open their media themselves
    } else if (name == QLatin1String("FileName")) {
        // Stores the name in the local 8-bit encoding and opens nothing; a device already open
        // keeps playing its own file.
        setFileName(value.toString().toLocal8Bit());
    } else {
        return false;
    }
    update();
    return true;
}

void TMediaPlayer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (display_ == this && device_ && device_->hasVideo()) {
        const QImage frame = device_->currentFrame();
        // Without a frame, painting falls through to the buttons. With one, the picture replaces
        // them altogether.
        if (!frame.isNull()) {
            p.fillRect(rect(), Qt::black);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(pictureRect(), frame);
            return;
        }
    }
    int shown = 0;
    for (int b = 0; b < kButtonCount; ++b)
        shown += (visibleButtons_ & bit(b)) ? 1 : 0;
    // Also guards the division below when every button is hidden.
    if (!shown)
        return;
    // Visible buttons share the width equally, rounded down: 253 / 9 gives 28 pixels each, with 1
    // left over at the right edge.
    const int cell = width() / shown;
    int x = 0;
    p.setRenderHint(QPainter::Antialiasing);
    for (int b = 0; b < kButtonCount; ++b) {
        if (!(visibleButtons_ & bit(b)))
            continue;
        const QRect r(x, 0, cell, height());
        x += cell;
        qDrawShadePanel(&p, r, palette(), false, 1, &palette().brush(QPalette::Button));
        const auto type = TMPBtnType(b);
        QColor color = (coloredButtons_ & bit(b)) ? glyphColor(type) : palette().color(QPalette::ButtonText);
        // Tested last, so the disabled colour wins over a button's own colour.
        if (!(enabledButtons_ & bit(b)))
            color = palette().color(QPalette::Disabled, QPalette::ButtonText);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        const qreal side = std::min(r.width(), r.height()) * 0.4;
        drawGlyph(p, type, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side));
        if (hasFocus() && b == focusedButton_) {
            p.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            // A one-pixel outline reaches one pixel further right and down than its rectangle, so
            // -4 leaves the same 3-pixel margin as the 3 on the other sides.
            p.drawRect(r.adjusted(3, 3, -4, -4));
        }
    }
}

void TMediaPlayer::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    // Play, Pause and Stop throw when nothing is open, so the press is run through dispatch
    // instead of being called directly.
    case Qt::Key_Space: dispatch(this, [&] { pressButton(TMPBtnType(focusedButton_)); }); break;
    case Qt::Key_Left: moveButtonFocus(-1); break;
    case Qt::Key_Right: moveButtonFocus(1); break;
    default: QWidget::keyPressEvent(e);
    }
}

void TMediaPlayer::pressButton(TMPBtnType button)
{
    // A button has to be both visible and enabled. With enabled set to 5, btPause (bit 2) is
    // ignored even when it is drawn.
    if (!(visibleButtons_ & enabledButtons_ & bit(int(button))))
        return;
    switch (button) {
    case TMPBtnType::btPlay: Play(); break;
    case TMPBtnType::btPause: Pause(); break;
    case TMPBtnType::btStop: Stop(); break;
    default: break;  // the other buttons have no command on these devices
    }
}

// To the next visible button that way; it stays where it is at either end.
void TMediaPlayer::moveButtonFocus(int step)
{
    // The step has to be non-zero, or the search would never leave a hidden button.
    for (int b = focusedButton_ + step; b >= 0 && b < kButtonCount; b += step) {
        if (visibleButtons_ & bit(b)) {
            focusedButton_ = b;
            update();
            return;
        }
    }
    // Reached with a hidden focus only when nothing visible lies that way: from 5 with buttons 0
    // and 1 visible, a step of 1 finds nothing in 6 to 8, so the first visible button, 0, is
    // taken. With no visible buttons the focus stays put. The loading code repaints afterwards.
    if (!(visibleButtons_ & bit(focusedButton_)))
        for (int b = 0; b < kButtonCount; ++b)
            if (visibleButtons_ & bit(b)) {
                focusedButton_ = b;
                break;
            }
}

}  // namespace tv
