#pragma once
// The panel (a bevelled area that takes clicks and can carry a video
// picture) and the timer.
#include "platform/classes.h"

#include <QColor>
#include <QImage>
#include <QWidget>

namespace tv {

class TPanel : public QWidget, public StoredComponent {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent = nullptr);

    int Height() const { return height(); }
    int Width() const { return width(); }
    void setHeight(int value);
    void setWidth(int value);
    // The client area: the whole panel, as it has no border.
    QRect ClientRect() const { return QRect(0, 0, width(), height()); }

    QString Caption() const { return caption_; }
    QColor Color() const { return color_; }

    // A picture drawn over the panel's face, scaled into dest (panel
    // coordinates). The media player draws its video here, so a click on the
    // picture is a click on the panel.
    void setPicture(const QImage& frame, const QRect& dest);
    void clearPicture();
    bool hasPicture() const { return !picture_.isNull(); }

    EventHandler OnClick;

    bool readStoredProperty(const QString& name, const StoredValue& value, LoadContext& ctx) override;

    // Runs OnClick through the dispatch, as a press and release on the panel does.
    void Click();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString caption_;
    QColor color_;
    QImage picture_;
    QRect pictureRect_;
    bool pressed_ = false;
};

class TTimer : public QObject, public StoredComponent {
    Q_OBJECT
public:
    explicit TTimer(QObject* owner = nullptr);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    // Enabling starts a repeating system timer of Interval ms; throws
    // EOutOfResources "Not enough timers available" when the system refuses one.
    void setEnabled(bool value);
    int Interval() const { return interval_; }
    void setInterval(int value);
    bool running() const { return timerId_ != 0; }

    EventHandler OnTimer;

    bool readStoredProperty(const QString& name, const StoredValue& value, LoadContext& ctx) override;
    void loaded() override;

    // Delivers one tick as the system timer would (tests drive time with it).
    void Tick();

protected:
    void timerEvent(QTimerEvent* e) override;

private:
    void update();
    bool enabled_ = true;
    int interval_ = 1000;
    int timerId_ = 0;
};

}  // namespace tv
