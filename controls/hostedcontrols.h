#pragma once
// The two hosted controls the screens use, as thin wrappers over their
// control objects: the movie control (Movie put, FSCommand event) and the
// browser (Navigate). The objects behind them come from a registry by class
// identifier: the Ruffle and WebEngine ones in the player, doubles in tests.
#include "platform/olectrls.h"

namespace tv {
struct Platform;
}

namespace tavrin {

namespace clsid {
inline const QString ShockwaveFlash = QStringLiteral("{D27CDB6E-AE6D-11CF-96B8-444553540000}");
inline const QString WebBrowser = QStringLiteral("{8856F961-340A-11D0-A96B-00C04FD705A2}");
}  // namespace clsid

namespace dispid {
constexpr int Movie = 102;
constexpr int FSCommand = 150;  // event: (command, args)
constexpr int Navigate = 104;   // method: (url)
}  // namespace dispid

class TShockwaveFlash : public tv::TOleControl {
    Q_OBJECT
public:
    explicit TShockwaveFlash(const tv::ControlRegistry& registry, QWidget* parent = nullptr);
    // The movie's full path, wide; loads it and starts it playing.
    void setMovie(const QString& path);

protected:
    int eventDispId(const QString& eventName) const override;
};

class TWebBrowser : public tv::TOleControl {
    Q_OBJECT
public:
    explicit TWebBrowser(const tv::ControlRegistry& registry, QWidget* parent = nullptr);
    // A plain full file path, no scheme; replaces the page shown. Returns at
    // once; a failing result throws.
    void Navigate(const QString& url);

protected:
    int eventDispId(const QString& eventName) const override;
};

// Registers both wrapper classes with the platform's component classes; they
// make their objects from the platform's control registry.
void registerControlClasses(tv::Platform& platform);

}  // namespace tavrin
