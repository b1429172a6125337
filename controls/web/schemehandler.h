#pragma once
// Serves our scheme: the host page and its scripts from the resources, the
// Ruffle files from the Ruffle folder and local files from the content root.
// Nothing outside those two folders is served.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace tavrin::web {

struct Resolved {
    enum Kind { Resource, File, Denied, NotFound, Invalid };
    Kind kind = Invalid;
    QByteArray path;    // resource name, or the canonical file path's bytes
    QByteArray mime;
};

// Pure: the answer for one URL, given the content root and Ruffle folder as
// the system names them (bytes, not text).
Resolved resolveRequest(const QUrl& url, const QByteArray& contentRoot, const QByteArray& ruffleDir);
QByteArray mimeTypeFor(const QString& fileName);
// The resolved resource or file opened for reading, the file by its bytes;
// null when it can't be opened.
QFile* openResolved(const Resolved& resolved);

class SchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    SchemeHandler(const QByteArray& contentRoot, const QByteArray& ruffleDir, QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QByteArray contentRoot_;
    QByteArray ruffleDir_;
};

}  // namespace tavrin::web
