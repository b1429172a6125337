#pragma once
// The real hosted controls: the Flash movie control (Ruffle in Qt WebEngine)
// and the web browser (Qt WebEngine), registered for their class identifiers.
#include <QByteArray>
#include <QString>

namespace tv {
struct Platform;
}

namespace tavrin::web {

// Adds the web engine (scheme, process set-up, shutdown) to `platform` and
// registers its factories for clsid::ShockwaveFlash and clsid::WebBrowser.
// Call it before the application object is created.
void installWebControls(tv::Platform& platform);

// Where ruffle.js, its chunks and its wasm files are; by default the
// executable's folder + "/ruffle". Set it before the first control is made.
void setRuffleDirectory(const QString& directory);
// As the system names it (bytes).
QByteArray ruffleDirectory();

}  // namespace tavrin::web
