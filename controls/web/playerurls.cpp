/*
 * Turns a path given to a control into the bytes of an absolute local path, and such bytes into a
 * URL of the program's scheme. localPathOf converts the text, puts the current folder before a
 * relative path and lets cleanPath settle the dots; localFileUrl escapes the result segment by
 * segment. No state is kept between calls.
 */
#include "controls/web/playerurls.h"

#include "content/contentpath.h"

#include <QByteArrayList>

#include <cerrno>

#include <unistd.h>

namespace tavrin::web {

namespace {

// Every byte outside the unreserved set is escaped, "\" and bytes beyond
// ASCII included, so no engine can read a segment as something else.
QByteArray encodedPath(const QByteArray& absolutePath, bool folder)
{
    QByteArray encoded;
    const QByteArrayList segments = absolutePath.split('/');
    // Empty segments are dropped, so "/a b//c" becomes "/a%20b/c"; "/" yields nothing here and
    // gets its slash below.
    for (const QByteArray& segment : segments)
        if (!segment.isEmpty())
            encoded += '/' + segment.toPercentEncoding();
    if (folder || encoded.isEmpty())
        encoded += '/';
    return encoded;
}

QByteArray currentFolder()
{
    std::string cwd(256, '\0');
    while (!::getcwd(cwd.data(), cwd.size())) {
        if (errno != ERANGE)
            return "/";
        // ERANGE means the buffer was too short: it doubles, 256 to 512 and on.
        cwd.resize(cwd.size() * 2);
    }
    return QByteArray(cwd.c_str());
}

}  // namespace

QUrl hostPageUrl()
{
    return QUrl(QStringLiteral("%1://%2/host.html").arg(QLatin1String(kScheme), QLatin1String(kHost)));
}

QUrl localFileUrl(const QByteArray& absolutePath, bool folder)
{
    return QUrl::fromEncoded(QByteArray(kScheme) + "://" + kHost + "/file" + encodedPath(absolutePath, folder),
                             QUrl::StrictMode);
}

QByteArray localPathOf(const QString& controlPath)
{
    QByteArray path = QByteArray::fromStdString(content::localBytes(controlPath.toStdU16String()));
    if (!path.startsWith('/'))
        path = currentFolder() + '/' + path;
    return cleanPath(path);
}

QByteArray cleanPath(const QByteArray& path)
{
    QByteArrayList kept;
    for (const QByteArray& segment : path.split('/')) {
        if (segment.isEmpty() || segment == ".")
            continue;
        if (segment == "..") {
            // A ".." with nothing left to remove is dropped: "/a/../../b" becomes "/b".
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept << segment;
    }
    const QByteArray joined = kept.join('/');
    return path.startsWith('/') ? '/' + joined : joined;
}

}  // namespace tavrin::web
