#pragma once
// The media player: opens a media file by its 8-bit path, draws the picture
// scaled into a rectangle of its display (a panel), plays without waiting,
// and closes the device when it is destroyed.
#include "platform/classes.h"
#include "platform/sysutils.h"

#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>

namespace tv {

namespace media {
class Device;
class System;
}  // namespace media

enum class TMPBtnType { btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject };
using TButtonSet = unsigned;  // bit (1 << int(TMPBtnType))

enum class TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

class TMediaPlayer : public QWidget, public StoredComponent {
    Q_OBJECT
public:
    // Plays through `media`, or the application's media system when it is null.
    explicit TMediaPlayer(QWidget* parent = nullptr, media::System* media = nullptr);
    ~TMediaPlayer() override;  // closes an open device

    QByteArray FileName() const { return fileName_; }
    void setFileName(const QByteArray& name) { fileName_ = name; }  // kept unconverted

    QWidget* Display() const { return display_; }
    void setDisplay(QWidget* display);
    QRect DisplayRect() const { return displayRect_; }
    void setDisplayRect(const QRect& rect);

    bool AutoRewind() const { return autoRewind_; }
    void setAutoRewind(bool value) { autoRewind_ = value; }

    // Synchronous; throws EMCIDeviceError with the media system's message,
    // or "Unknown error code" when it gives none; the error names the file.
    void Open();
    // Returns at once; throws EMCIDeviceError "No MCI device open" when nothing is open.
    void Play();
    void Pause();
    void Stop();
    void Close();

    // In ms; 0 with nothing open. Setting the position seeks.
    qint64 Position() const;
    void setPosition(qint64 ms);
    qint64 Length() const;

    bool isOpen() const { return device_ != nullptr; }
    TMPModes Mode() const;
    // The code of the last command that failed without raising (0: none).
    int Error() const { return error_; }
    QString ErrorMessage() const { return errorMessage_; }

    TButtonSet VisibleButtons() const { return visibleButtons_; }
    TButtonSet EnabledButtons() const { return enabledButtons_; }
    TButtonSet ColoredButtons() const { return coloredButtons_; }

    bool readStoredProperty(const QString& name, const StoredValue& value, LoadContext& ctx) override;

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void presentFrame();
    void applyDisplay();
    void clearPicture();
    QRect pictureRect() const;
    void keep(int code);  // a failed command's code, kept instead of raised
    void pressButton(TMPBtnType button);
    void moveButtonFocus(int step);
    media::System& media_;
    QByteArray fileName_;
    QPointer<QWidget> display_;
    QRect displayRect_;
    bool autoRewind_ = true;
    std::unique_ptr<media::Device> device_;
    int error_ = 0;
    QString errorMessage_;
    TButtonSet visibleButtons_ = 0x1FF, enabledButtons_ = 0x1FF, coloredButtons_ = 0x1FF;
    int focusedButton_ = 0;
};

}  // namespace tv
