#pragma once
// The shared engine state behind the controls: one profile for the Flash
// host pages (with our scheme) and one for the browser (without it), made on
// first use and released when the engine stops.
#include <QByteArray>

class QWebEngineProfile;

namespace tavrin::web {

QWebEngineProfile* playerProfile();
QWebEngineProfile* browserProfile();
// The folder of the executable, as the content paths name it: the system's
// own bytes.
QByteArray contentRootFolder();

}  // namespace tavrin::web
