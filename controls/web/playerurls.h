#pragma once
// The URLs of our scheme: the host page and its scripts, the Ruffle files and
// local files (content). A local file's path goes into a URL as its own
// bytes, percent-encoded, so that the URL names exactly those bytes whatever
// their code page.
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace tavrin::web {

inline constexpr char kScheme[] = "tavrin";
inline constexpr char kHost[] = "player";

QUrl hostPageUrl();
// tavrin://player/file/<absolute path>; with folder, ending in "/".
QUrl localFileUrl(const QByteArray& absolutePath, bool folder = false);
// A path as a control receives it (wide, Windows form, "\" separators) to
// the absolute local path's bytes, as Windows' file functions would read it
// (see content::localBytes). Throws content::UnspellableFolder.
QByteArray localPathOf(const QString& controlPath);
// An absolute path with "." and ".." and doubled "/" taken out, byte by
// byte; no trailing "/".
QByteArray cleanPath(const QByteArray& path);

}  // namespace tavrin::web
