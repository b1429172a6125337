#include "controls/web/playerurls.h"

#include "content/contentpath.h"

#include <QDir>

namespace tavrin::web {

QUrl hostPageUrl()
{
    return QUrl(QStringLiteral("%1://%2/host.html").arg(QLatin1String(kScheme), QLatin1String(kHost)));
}

QUrl localFileUrl(const QString& absolutePath, bool folder)
{
    QByteArray encoded = QByteArray(kScheme) + "://" + kHost + "/file";
    const QStringList segments = absolutePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& segment : segments)
        encoded += '/' + QUrl::toPercentEncoding(segment);
    if (folder || segments.isEmpty())
        encoded += '/';
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString localPathOf(const QString& controlPath)
{
    const std::u16string local = content::toLocalPath(controlPath.toStdU16String());
    return QDir::cleanPath(QDir::current().absoluteFilePath(QString::fromStdU16String(local)));
}

}  // namespace tavrin::web
