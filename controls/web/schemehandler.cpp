/*
 * Answers the engine's requests for the program's scheme. requestStarted has resolveRequest turn
 * the URL into a verdict: a resource name, a file's canonical path or a kind of refusal. Paths on
 * disk pass through fileUnder, which compares them with their folder before and after links are
 * resolved. openResolved then opens what was found and the job replies from it; the other kinds
 * become the job's error codes.
 */
#include "controls/web/schemehandler.h"

#include "content/contentlayout.h"
#include "controls/web/playerurls.h"

#include <QByteArrayList>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// At this threshold the qCDebug lines below stay silent unless logging rules turn the category on.
Q_LOGGING_CATEGORY(lcScheme, "tavrin.web.scheme", QtWarningMsg)

namespace tavrin::web {

namespace {

Resolved fail(Resolved::Kind kind)
{
    Resolved r;
    r.kind = kind;
    return r;
}

bool inside(const QByteArray& path, const QByteArray& folder)
{
    // An empty folder holds nothing; without this test its prefix would be "/" and every absolute
    // path would match.
    if (folder.isEmpty())
        return false;
    // The closing slash keeps "/srv/content2/a" from counting as inside "/srv/content"; the folder
    // itself is not inside either.
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    return path.startsWith(prefix);
}

// Every link resolved, by the bytes; empty when the path does not exist.
QByteArray canonical(const QByteArray& path)
{
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return {};
    // realpath allocated the buffer, so the bytes are copied before it is freed.
    QByteArray result(real);
    std::free(real);
    return result;
}

bool isRegularFile(const QByteArray& path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A file under folder, checked once as written and once with every link
// resolved, so neither ".." nor a symbolic link leads out.
Resolved fileUnder(const QByteArray& folder, const QByteArray& path)
{
    const QByteArray lexical = cleanPath(path);
    if (!inside(lexical, cleanPath(folder)))
        return fail(Resolved::Denied);
    // The folder may itself be reached through a link, so both sides of the second comparison must
    // be canonical.
    const QByteArray canonicalFolder = canonical(folder);
    if (canonicalFolder.isEmpty())
        return fail(Resolved::NotFound);
    const QByteArray file = canonical(lexical);
    // A missing file is NotFound, not Denied: BrowserPage lets a navigation to a NotFound page go
    // on, but refuses a Denied one.
    if (file.isEmpty())
        return fail(Resolved::NotFound);
    if (!inside(file, canonicalFolder))
        return fail(Resolved::Denied);
    // A folder or a device is reported as not found.
    if (!isRegularFile(file))
        return fail(Resolved::NotFound);
    Resolved r;
    r.kind = Resolved::File;
    r.path = file;
    // Only the suffix matters, and it is ASCII.
    r.mime = mimeTypeFor(QString::fromLatin1(file.mid(file.lastIndexOf('/') + 1)));
    return r;
}

}  // namespace

QByteArray mimeTypeFor(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // The types the player and pages depend on are fixed here, whatever the system's MIME database
    // says; browsers compile wasm while it streams only when it comes as application/wasm.
    if (suffix == QLatin1String("wasm"))
        return "application/wasm";
    if (suffix == QLatin1String("swf"))
        return "application/x-shockwave-flash";
    if (suffix == QLatin1String("js"))
        return "text/javascript";
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return "text/html";
    static const QMimeDatabase db;
    // Only the name is matched; the file is not opened.
    const QMimeType type = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return type.isValid() ? type.name().toLatin1() : QByteArray("application/octet-stream");
}

Resolved resolveRequest(const QUrl& url, const QByteArray& contentRoot, const QByteArray& ruffleDir)
{
    if (url.scheme() != QLatin1String(kScheme) || url.host() != QLatin1String(kHost))
        return fail(Resolved::Invalid);
    // The path stays encoded until it is split, so an escaped slash can't pass for a separator:
    // "/file/a%2Fb" gives "file" and "a%2Fb", which decodes to "a/b" and is denied below.
    const QString encoded = url.path(QUrl::FullyEncoded);
    if (!encoded.startsWith(QLatin1Char('/')))
        return fail(Resolved::Invalid);
    // A segment is the name's own bytes: no code page is assumed.
    QByteArrayList segments;
    for (const QString& part : encoded.mid(1).split(QLatin1Char('/'))) {
        const QByteArray segment = QByteArray::fromPercentEncoding(part.toLatin1());
        // An encoded separator or a dot segment left after the engine's own
        // normalisation is an attempt to step out.
        if (segment.contains('/') || segment.contains('\0') || segment == ".." || segment == ".")
            return fail(Resolved::Denied);
        segments << segment;
    }
    // The bare root and any path ending in "/" stop here, so folders are never listed.
    if (segments.isEmpty() || segments.last().isEmpty())
        return fail(Resolved::NotFound);
    const QByteArray first = segments.takeFirst();
    // A lone segment can only name a page file from the fixed list; "/file" or "/ruffle" by itself
    // ends as NotFound.
    if (segments.isEmpty()) {
        static const QByteArrayList pageFiles = {"host.html", "host.js", "fetchshim.js", "scripterrors.js"};
        Resolved r;
        r.kind = Resolved::Resource;
        if (pageFiles.contains(first))
            r.path = ":/tavrin/web/" + first;
        else if (first == "qwebchannel.js")
            r.path = ":/qtwebchannel/qwebchannel.js";
        else
            return fail(Resolved::NotFound);
        r.mime = mimeTypeFor(QString::fromLatin1(first));
        return r;
    }
    const QByteArray rest = segments.join('/');
    // What follows "ruffle" is relative to the Ruffle folder, while what follows "file" is a whole
    // absolute path: "/file/srv/a.swf" asks for "/srv/a.swf", which must then lie in the content
    // folder.
    if (first == "ruffle")
        return fileUnder(ruffleDir, ruffleDir + '/' + rest);
    if (first == "file")
        return fileUnder(contentRoot + '/' + content::kContentFolder, '/' + rest);
    return fail(Resolved::NotFound);
}

QFile* openResolved(const Resolved& resolved)
{
    // The caller owns the returned QFile, which has no parent.
    if (resolved.kind == Resolved::Resource) {
        auto* file = new QFile(QString::fromLatin1(resolved.path));
        if (file->open(QIODevice::ReadOnly))
            return file;
        delete file;
        return nullptr;
    }
    if (resolved.kind != Resolved::File)
        return nullptr;
    // By the bytes themselves: QFile would take a name for UTF-8.
    const int fd = ::open(resolved.path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto* file = new QFile;
    // With AutoCloseHandle the descriptor is closed along with the QFile.
    if (file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return file;
    ::close(fd);
    delete file;
    return nullptr;
}

// For CourseOnly the Ruffle folder is left empty, so fileUnder denies every Ruffle request.
SchemeHandler::SchemeHandler(const QByteArray& contentRoot, const QByteArray& ruffleDir, Serves serves, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), contentRoot_(contentRoot),
      ruffleDir_(serves == Serves::CourseOnly ? QByteArray() : ruffleDir), serves_(serves)
{
}

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    Resolved r = resolveRequest(url, contentRoot_, ruffleDir_);
    // resolveRequest knows nothing of serves_, so the page files are withheld here.
    if (r.kind == Resolved::Resource && serves_ == Serves::CourseOnly)
        r.kind = Resolved::Denied;
    switch (r.kind) {
    case Resolved::Resource:
    case Resolved::File: {
        QFile* file = openResolved(r);
        // A file can resolve and still not open, for example for lack of read permission; the job
        // is then denied.
        if (!file) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        // The engine reads the device on its own thread until the job ends.
        connect(job, &QObject::destroyed, file, &QObject::deleteLater);
        job->reply(r.mime, file);
        qCDebug(lcScheme) << "served" << url.path().section(QLatin1Char('/'), -1);
        return;
    }
    case Resolved::Denied:
        qCDebug(lcScheme) << "refused" << url;
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    case Resolved::NotFound: job->fail(QWebEngineUrlRequestJob::UrlNotFound); return;
    case Resolved::Invalid: job->fail(QWebEngineUrlRequestJob::UrlInvalid); return;
    }
}

}  // namespace tavrin::web
