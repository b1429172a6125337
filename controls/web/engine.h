#pragma once
// The shared engine state behind the controls: one profile for the Flash
// host pages (with our scheme) and one for the browser (without it), made on
// first use and released when the engine stops.
#include <QByteArray>
#include <QString>
#include <optional>

class QWebEngineProfile;

namespace tavrin::web {

QWebEngineProfile* playerProfile();
QWebEngineProfile* browserProfile();
// The folder of the executable, as the content paths name it: the system's
// own bytes.
QByteArray contentRootFolder();
// A local path's bytes as the user reads them (in the locale's code page).
QString displayPath(const QByteArray& local);
// localPathOf() for a put or a navigation: a folder the locale can't spell
// is an error of the control that names the file.
QByteArray localPathForControl(const QString& controlPath);
// Whether the bytes name a regular file; its first bytes, or nothing when
// it can't be read.
bool isFile(const QByteArray& local);
std::optional<QByteArray> fileHead(const QByteArray& local, int size);
// The engine's command line: ours, then the given ones (the environment's),
// whose script-engine flags are added to ours.
QByteArray chromiumFlags(const QByteArray& given);

}  // namespace tavrin::web
