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
// The engine's command line: ours, then the given ones (the environment's),
// whose script-engine flags are added to ours.
QByteArray chromiumFlags(const QByteArray& given);

}  // namespace tavrin::web
