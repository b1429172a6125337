#pragma once
// The URLs of our scheme: the host page and its scripts, the Ruffle files and
// local files (content), every path segment percent-encoded as UTF-8.
#include <QString>
#include <QUrl>

namespace tavrin::web {

inline constexpr char kScheme[] = "tavrin";
inline constexpr char kHost[] = "player";

QUrl hostPageUrl();
// tavrin://player/file/<absolute path>; with folder, ending in "/".
QUrl localFileUrl(const QString& absolutePath, bool folder = false);
// A path as a control receives it (Windows form, "\" separators) to an
// absolute local path, as Windows' file functions would read it.
QString localPathOf(const QString& controlPath);

}  // namespace tavrin::web
