#include "controls/web/schemehandler.h"

#include "content/contentlayout.h"
#include "controls/web/playerurls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>

Q_LOGGING_CATEGORY(lcScheme, "tavrin.web.scheme", QtWarningMsg)

namespace tavrin::web {

namespace {

Resolved fail(Resolved::Kind kind)
{
    Resolved r;
    r.kind = kind;
    return r;
}

bool inside(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// A file under folder, checked once as written and once with every link
// resolved, so neither ".." nor a symbolic link leads out.
Resolved fileUnder(const QString& folder, const QString& path)
{
    const QString lexical = QDir::cleanPath(path);
    if (!inside(lexical, QDir::cleanPath(folder)))
        return fail(Resolved::Denied);
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return fail(Resolved::NotFound);
    const QFileInfo info(lexical);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return fail(Resolved::NotFound);
    if (!inside(canonical, canonicalFolder))
        return fail(Resolved::Denied);
    if (!QFileInfo(canonical).isFile())
        return fail(Resolved::NotFound);
    Resolved r;
    r.kind = Resolved::File;
    r.path = canonical;
    r.mime = mimeTypeFor(canonical);
    return r;
}

}  // namespace

QByteArray mimeTypeFor(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("wasm"))
        return "application/wasm";
    if (suffix == QLatin1String("swf"))
        return "application/x-shockwave-flash";
    if (suffix == QLatin1String("js"))
        return "text/javascript";
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return "text/html";
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return type.isValid() ? type.name().toLatin1() : QByteArray("application/octet-stream");
}

Resolved resolveRequest(const QUrl& url, const QString& contentRoot, const QString& ruffleDir)
{
    if (url.scheme() != QLatin1String(kScheme) || url.host() != QLatin1String(kHost))
        return fail(Resolved::Invalid);
    const QString encoded = url.path(QUrl::FullyEncoded);
    if (!encoded.startsWith(QLatin1Char('/')))
        return fail(Resolved::Invalid);
    QStringList segments;
    for (const QString& part : encoded.mid(1).split(QLatin1Char('/'))) {
        const QString segment = QUrl::fromPercentEncoding(part.toUtf8());
        // An encoded separator or a dot segment left after the engine's own
        // normalisation is an attempt to step out.
        if (segment.contains(QLatin1Char('/')) || segment.contains(QChar(0)) || segment == QLatin1String("..")
            || segment == QLatin1String("."))
            return fail(Resolved::Denied);
        segments << segment;
    }
    if (segments.isEmpty() || segments.last().isEmpty())
        return fail(Resolved::NotFound);
    const QString first = segments.takeFirst();
    if (segments.isEmpty()) {
        static const QStringList pageFiles = {QStringLiteral("host.html"), QStringLiteral("host.js"),
                                              QStringLiteral("fetchshim.js")};
        Resolved r;
        r.kind = Resolved::Resource;
        if (pageFiles.contains(first))
            r.path = QStringLiteral(":/tavrin/web/") + first;
        else if (first == QLatin1String("qwebchannel.js"))
            r.path = QStringLiteral(":/qtwebchannel/qwebchannel.js");
        else
            return fail(Resolved::NotFound);
        r.mime = mimeTypeFor(first);
        return r;
    }
    const QString rest = segments.join(QLatin1Char('/'));
    if (first == QLatin1String("ruffle"))
        return fileUnder(ruffleDir, ruffleDir + QLatin1Char('/') + rest);
    if (first == QLatin1String("file"))
        return fileUnder(contentRoot + QLatin1Char('/') + QLatin1String(content::kContentFolder),
                         QLatin1Char('/') + rest);
    return fail(Resolved::NotFound);
}

SchemeHandler::SchemeHandler(const QString& contentRoot, const QString& ruffleDir, Serves serves, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent),
      contentRoot_(contentRoot),
      ruffleDir_(serves == Serves::CourseOnly ? QString() : ruffleDir),
      serves_(serves)
{
}

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    const QUrl url = job->requestUrl();
    Resolved r = resolveRequest(url, contentRoot_, ruffleDir_);
    if (r.kind == Resolved::Resource && serves_ == Serves::CourseOnly)
        r.kind = Resolved::Denied;
    switch (r.kind) {
    case Resolved::Resource:
    case Resolved::File: {
        auto* file = new QFile(r.path);
        if (!file->open(QIODevice::ReadOnly)) {
            delete file;
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        // The engine reads the device on its own thread until the job ends.
        connect(job, &QObject::destroyed, file, &QObject::deleteLater);
        job->reply(r.mime, file);
        return;
    }
    case Resolved::Denied:
        qCDebug(lcScheme) << "refused" << url;
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    case Resolved::NotFound:
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    case Resolved::Invalid:
        job->fail(QWebEngineUrlRequestJob::UrlInvalid);
        return;
    }
}

}  // namespace tavrin::web
