/*
 * Draws and handles clicks for a bevelled panel that can show a picture in place of its face, and
 * runs a repeating timer on Qt's timer events. Both pass their events to the assigned handler
 * through dispatch(); with no handler nothing happens. The timer matches the system timer to its
 * settings in one place, update(): the setters call it at once, while stored properties only fill
 * the fields until loaded() calls it.
 */
#include "platform/extctrls.h"

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/forms.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

namespace tv {

TPanel::TPanel(QWidget* parent) : QWidget(parent), color_(colorFromIdent(QStringLiteral("clBtnFace")))
{
    setFocusPolicy(Qt::NoFocus);
    // Qt doesn't erase the background with this set, so both branches of paintEvent must fill the
    // whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::setHeight(int value)
{
    setControlHeight(this, value);
}

void TPanel::setWidth(int value)
{
    setControlWidth(this, value);
}

void TPanel::setPicture(const QImage& frame, const QRect& dest)
{
    picture_ = frame;
    pictureRect_ = dest;
    update(dest);
}

void TPanel::clearPicture()
{
    if (picture_.isNull())
        return;
    picture_ = QImage();
    update();
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    if (!picture_.isNull()) {
        // The picture covers the whole face, bevel and caption included.
        p.fillRect(r, color_);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(pictureRect_, picture_);
        return;
    }
    p.fillRect(r, color_);
    // One-pixel raised outer bevel.
    p.setPen(colorFromIdent(QStringLiteral("clBtnHighlight")));
    // The shadow lines come after the highlight ones and take the two corners they share: on a 100
    // by 20 panel, pixels (0,19) and (99,0) end up in the shadow colour.
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(colorFromIdent(QStringLiteral("clBtnShadow")));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(colorFromIdent(QStringLiteral("clWindowText")));
    p.drawText(r, Qt::AlignCenter, caption_);
}

void TPanel::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        pressed_ = true;
}

void TPanel::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    // Dragging off the panel before letting go cancels the click; pressed_ is already cleared for
    // the next one.
    if (rect().contains(e->position().toPoint()))
        Click();
}

void TPanel::Click()
{
    if (OnClick)
        dispatch(this, [&] { OnClick(this, {}); });
}

bool TPanel::readStoredProperty(const QString& name, const StoredValue& value, LoadContext& ctx)
{
    if (readControlProperty(this, name, value))
        return true;
    if (name == QLatin1String("Caption"))
        caption_ = value.toString();
    else if (name == QLatin1String("Color"))
        color_ = colorFromIdent(value.toIdent());
    else if (name == QLatin1String("OnClick"))
        OnClick = ctx.method(value.toIdent());
    else if (name == QLatin1String("BevelOuter") || name == QLatin1String("BevelInner")
             || name == QLatin1String("BevelWidth"))
        ;  // only the default bevel is drawn
    else
        return false;
    return true;
}

TTimer::TTimer(QObject* owner) : QObject(owner) {}

TTimer::~TTimer()
{
    if (timerId_)
        killTimer(timerId_);
}

void TTimer::setEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    update();
}

void TTimer::setInterval(int value)
{
    if (value == interval_)
        return;
    interval_ = value;
    update();
}

void TTimer::update()
{
    // The old timer goes first, so a change starts a full new period: going from 1000 to 500 ms
    // when 700 ms have passed puts the next tick 500 ms after the change.
    if (timerId_) {
        killTimer(timerId_);
        timerId_ = 0;
    }
    // An interval of 0 or an unset OnTimer leaves Enabled true with no system timer running.
    // Assigning OnTimer alone starts nothing; a setter that changes a value, or loaded(), must
    // follow.
    if (!enabled_ || interval_ <= 0 || !OnTimer)
        return;
    timerId_ = startTimer(interval_);
    if (timerId_ == 0)
        throw EOutOfResources(QStringLiteral("Not enough timers available"));
}

void TTimer::timerEvent(QTimerEvent* e)
{
    if (e->timerId() == timerId_)
        Tick();
}

void TTimer::Tick()
{
    if (OnTimer)
        dispatch(this, [&] { OnTimer(this, {}); });
}

void TTimer::loaded()
{
    // Stored properties are taken as they are; the system timer starts here.
    update();
}

bool TTimer::readStoredProperty(const QString& name, const StoredValue& value, LoadContext& ctx)
{
    if (name == QLatin1String("Enabled"))
        enabled_ = value.toBool();
    else if (name == QLatin1String("Interval"))
        interval_ = value.toInt();
    else if (name == QLatin1String("OnTimer"))
        OnTimer = ctx.method(value.toIdent());
    else
        return false;
    return true;
}

}  // namespace tv
