#include "controls/web/webbrowser.h"

#include "controls/hostedcontrols.h"
#include "controls/web/engine.h"
#include "controls/web/playerurls.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

Q_LOGGING_CATEGORY(lcBrowser, "tavrin.web.browser", QtWarningMsg)

namespace tavrin::web {

namespace {

class BrowserPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                  const QString& source) override
    {
        qCDebug(lcBrowser).noquote() << message << source << line;
    }
};

}  // namespace

WebBrowserObject::WebBrowserObject(QWidget* parent) : view_(new QWebEngineView(parent))
{
    page_ = new BrowserPage(browserProfile(), view_);
    view_->setPage(page_);
    connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this] {
        qCWarning(lcBrowser) << "the browser's render process ended; reloading" << url_;
        QTimer::singleShot(0, this, [this] {
            if (url_.isValid())
                page_->load(url_);
        });
    });
}

WebBrowserObject::~WebBrowserObject()
{
    if (page_)
        disconnect(page_, nullptr, this, nullptr);
    delete view_.data();
}

QWidget* WebBrowserObject::widget()
{
    return view_;
}

void WebBrowserObject::putProperty(int dispid, const QVariant&)
{
    throw tv::EOleException(QStringLiteral("The browser has no property %1 to set").arg(dispid));
}

QVariant WebBrowserObject::invoke(int dispid, const QVariantList& args)
{
    if (dispid != tavrin::dispid::Navigate)
        throw tv::EOleException(QStringLiteral("The browser has no method %1").arg(dispid));
    if (args.isEmpty() || !args.first().canConvert<QString>())
        throw tv::EOleException(QStringLiteral("Navigate needs the page's path"));
    navigate(args.first().toString());
    return {};
}

void WebBrowserObject::navigate(const QString& path)
{
    if (path.trimmed().isEmpty())
        throw tv::EOleException(QStringLiteral("Navigate was given an empty path"));
    if (path.contains(QChar(0)))
        throw tv::EOleException(QStringLiteral("The path \"%1\" can't be made a URL").arg(path));
    const QUrl url = fileUrl(localPathOf(path));
    if (!url.isValid())
        throw tv::EOleException(QStringLiteral("The path \"%1\" can't be made a URL").arg(path));
    url_ = url;
    // Returns at once; the page loads while the program goes on.
    page_->load(url);
}

}  // namespace tavrin::web
