#include "controls/web/webbrowser.h"

#include "controls/hostedcontrols.h"
#include "controls/web/engine.h"
#include "controls/web/playerurls.h"
#include "controls/web/viewframes.h"
#include "controls/web/schemehandler.h"
#include "platform/application.h"

#include <QEvent>
#include <QContextMenuEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <iterator>

Q_LOGGING_CATEGORY(lcBrowser, "tavrin.web.browser", QtWarningMsg)

namespace tavrin::web {

namespace {

// Frames a page makes of its own, which load nothing from anywhere.
bool isInert(const QUrl& url)
{
    static const QStringList schemes = {QStringLiteral("about"), QStringLiteral("data"), QStringLiteral("blob")};
    return schemes.contains(url.scheme());
}

class BrowserPage : public QuietPage {
public:
    explicit BrowserPage(QWebEngineProfile* profile)
        : QuietPage(profile, lcBrowser, ConsoleErrors::Debug), contentRoot_(contentRootFolder())
    {
    }

protected:
    // Only to the course's pages (and the program's own loads, its message
    // for a missing page included); a course page that is not there gets
    // the engine's error page. Links to other schemes are refused here,
    // before the engine would hand them to the desktop.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (isCoursePage(url) || (isInert(url) && (!isMainFrame || type == NavigationTypeTyped)))
            return true;
        qCDebug(lcBrowser) << "refused a navigation to" << url;
        return false;
    }

private:
    bool isCoursePage(const QUrl& url) const
    {
        if (url.scheme() != QLatin1String(kScheme))
            return false;
        const Resolved::Kind kind = resolveRequest(url, contentRoot_, QByteArray()).kind;
        return kind == Resolved::File || kind == Resolved::NotFound;
    }

    QByteArray contentRoot_;
};

// The page's context menu with what works in the lesson pane: moving in
// the history, editing and copying. Saving, downloading, new windows, the
// page source and the inspector are left out.
class BrowserView : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu* menu = createStandardContextMenu();
        if (!menu)
            return;
        static const QWebEnginePage::WebAction working[] = {
            QWebEnginePage::Back,
            QWebEnginePage::Forward,
            QWebEnginePage::Stop,
            QWebEnginePage::Reload,
            QWebEnginePage::ReloadAndBypassCache,
            QWebEnginePage::Cut,
            QWebEnginePage::Copy,
            QWebEnginePage::Paste,
            QWebEnginePage::PasteAndMatchStyle,
            QWebEnginePage::Undo,
            QWebEnginePage::Redo,
            QWebEnginePage::SelectAll,
            QWebEnginePage::Unselect,
            QWebEnginePage::OpenLinkInThisWindow,
            QWebEnginePage::CopyLinkToClipboard,
            QWebEnginePage::CopyImageToClipboard,
            QWebEnginePage::CopyImageUrlToClipboard,
            QWebEnginePage::CopyMediaUrlToClipboard,
            QWebEnginePage::ToggleMediaControls,
            QWebEnginePage::ToggleMediaLoop,
            QWebEnginePage::ToggleMediaPlayPause,
            QWebEnginePage::ToggleMediaMute,
        };
        QAction* previous = nullptr;  // the last action kept
        for (QAction* action : menu->actions()) {
            const bool works = std::any_of(std::begin(working), std::end(working),
                                           [&](QWebEnginePage::WebAction a) { return page()->action(a) == action; });
            const bool separatorNeeded = action->isSeparator() && previous && !previous->isSeparator();
            if (works || separatorNeeded)
                previous = action;
            else
                menu->removeAction(action);
        }
        if (previous && previous->isSeparator())
            menu->removeAction(previous);
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
};

}  // namespace

WebBrowserObject::WebBrowserObject(QWidget* parent)
    : WebViewObject(new BrowserView(parent), std::make_unique<BrowserPage>(browserProfile()), lcBrowser, "browser's")
{
    // A hidden view loses its picture; the page draws again once shown.
    view_->installEventFilter(this);
    frames_ = new ViewFrames(view_);
    connect(frames_, &ViewFrames::rendered, this, [this] {
        if (drawn_ && frames_->count() > rendersBefore_)
            setShown(true);
    });
    lookTimer_.setInterval(4);
    connect(&lookTimer_, &QTimer::timeout, this, &WebBrowserObject::lookForPicture);
    connect(page_.get(), &QWebEnginePage::loadStarted, this, [this] { loaded_ = false; });
    connect(page_.get(), &QWebEnginePage::loadFinished, this, [this] {
        loaded_ = true;
        if (!shown_)
            lookForPicture();
    });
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
    const QByteArray bytes = localPathForControl(path);
    const QUrl url = localFileUrl(bytes);
    if (!url.isValid())
        throw tv::EOleException(QStringLiteral("The path \"%1\" can't be made a URL").arg(path));
    url_ = url;
    loaded_ = false;
    // A shown view keeps the page it shows until the new one is drawn: only
    // a hidden one has to draw before its screen is shown.
    if (!view_->isVisible())
        setShown(false);
    // This navigation replaces any reload still to come.
    cancelReload();
    if (!isFile(bytes)) {
        const QString local = displayPath(bytes);
        // Said plainly in the browser's area, instead of the engine's error page.
        const QString text = QStringLiteral("The page was not found.\n") + local;
        page_->setHtml(QStringLiteral("<!DOCTYPE html><meta charset=\"utf-8\"><body style=\"font: 14px sans-serif; "
                                      "white-space: pre-line; overflow-wrap: anywhere\">%1</body>")
                           .arg(text.toHtmlEscaped()));
        if (tv::Application)
            tv::Application->HandleException(nullptr, tv::EOleException(QStringLiteral("The page was not found."), local));
        return;
    }
    // Returns at once; the page loads while the program goes on.
    page_->load(url);
}

void WebBrowserObject::setShown(bool shown)
{
    ++look_;
    lookTimer_.stop();
    drawn_ = false;
    if (shown_ == shown)
        return;
    shown_ = shown;
    contentChanged();
}

bool WebBrowserObject::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && (event->type() == QEvent::Hide || event->type() == QEvent::Show) && url_.isValid()) {
        setShown(false);
        if (event->type() == QEvent::Show && loaded_)
            lookForPicture();
    }
    return false;
}

void WebBrowserObject::lookForPicture()
{
    // The loaded page has had two animation frames in the shown view: its
    // picture is drawn and on its way to the view. Asked in a world of its
    // own, apart from the page's scripts.
    if (shown_ || !loaded_ || !view_ || !view_->isVisible())
        return;
    static const QString frames = QStringLiteral(
        "(function () {"
        "  if (window.tavrinFrames === undefined) {"
        "    window.tavrinFrames = 0;"
        "    const step = () => { if (++window.tavrinFrames < 2) requestAnimationFrame(step); };"
        "    requestAnimationFrame(step);"
        "  }"
        "  return window.tavrinFrames;"
        "})()");
    if (drawn_)
        return;
    if (!lookTimer_.isActive()) {
        // A fresh count for this look.
        page_->runJavaScript(QStringLiteral("delete window.tavrinFrames;"), QWebEngineScript::ApplicationWorld);
        rendersBefore_ = frames_->count();
        lookTimer_.start();
    }
    const int look = look_;
    page_->runJavaScript(frames, QWebEngineScript::ApplicationWorld, [this, look](const QVariant& v) {
        if (look != look_ || v.toInt() < 2)
            return;
        // Drawn in the page; on the display once the view's scene has
        // rendered since the look began (a still page renders no more).
        lookTimer_.stop();
        drawn_ = true;
        if (frames_->count() > rendersBefore_)
            setShown(true);
    });
}


void WebBrowserObject::reloadAfterEnd()
{
    if (url_.isValid())
        page_->load(url_);
}

}  // namespace tavrin::web
