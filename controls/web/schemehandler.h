#pragma once
// Serves our scheme: the host page and its scripts from the resources, the
// Ruffle files from the Ruffle folder and the course's files from the content
// folder under the content root. Nothing outside those two folders is served:
// not the executable, nor anything else beside it.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace tavrin::web {

struct Resolved {
    enum Kind { Resource, File, Denied, NotFound, Invalid };
    Kind kind = Invalid;
    QByteArray path;  // resource name, or the canonical file path's bytes
    QByteArray mime;
};

// Pure: the answer for one URL, given the content root and Ruffle folder as
// the system names them (bytes, not text). Files are served from the content
// folder under the root only; an empty Ruffle folder serves no Ruffle.
Resolved resolveRequest(const QUrl& url, const QByteArray& contentRoot, const QByteArray& ruffleDir);
QByteArray mimeTypeFor(const QString& fileName);
// The resolved resource or file opened for reading, the file by its bytes;
// null when it can't be opened.
QFile* openResolved(const Resolved& resolved);

class SchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    // What a profile's pages may load: the Flash host page needs its page
    // files and Ruffle, a lesson page only the course.
    enum class Serves { HostPageAndCourse, CourseOnly };
    SchemeHandler(const QByteArray& contentRoot, const QByteArray& ruffleDir, Serves serves, QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QByteArray contentRoot_;
    QByteArray ruffleDir_;
    Serves serves_;
};

}  // namespace tavrin::web
