#pragma once
// Serves our scheme: the host page and its scripts from the resources, the
// Ruffle files from the Ruffle folder and local files from the content root.
// Nothing outside those two folders is served.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace tavrin::web {

struct Resolved {
    enum Kind { Resource, File, Denied, NotFound, Invalid };
    Kind kind = Invalid;
    QString path;       // resource or canonical file path
    QByteArray mime;
};

// Pure: the answer for one URL, given the (canonical) content root and
// Ruffle folder.
Resolved resolveRequest(const QUrl& url, const QString& contentRoot, const QString& ruffleDir);
QByteArray mimeTypeFor(const QString& fileName);

class SchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    SchemeHandler(const QString& contentRoot, const QString& ruffleDir, QObject* parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QString contentRoot_;
    QString ruffleDir_;
};

}  // namespace tavrin::web
