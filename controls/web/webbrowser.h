#pragma once
// The web browser control: a QWebEngineView of its own, on a profile with no
// web channel, showing the course's pages through our scheme. A page stays
// inside the course: it loads nothing from elsewhere, navigates only to the
// course's pages, opens no dialog and writes no download.
#include "controls/web/webview.h"

#include <QObject>
#include <QTimer>
#include <QUrl>


namespace tavrin::web {

class ViewFrames;

class WebBrowserObject : public WebViewObject {
    Q_OBJECT
public:
    explicit WebBrowserObject(QWidget* parent);

    void putProperty(int dispid, const QVariant& value) override;
    QVariant invoke(int dispid, const QVariantList& args) override;

    QUrl pageUrl() const { return url_; }
    // The page navigated to last has been drawn in the shown view.
    bool contentShown() const override { return shown_; }

private:
    void navigate(const QString& path);
    void setShown(bool shown);
    void lookForPicture();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reloadAfterEnd() override;

    QUrl url_;
    bool loaded_ = false;  // the navigation to url_ has finished
    bool shown_ = true;
    int look_ = 0;  // counts the looks, so that an old one's answer is dropped
    QTimer lookTimer_;
    ViewFrames* frames_ = nullptr;
    int rendersBefore_ = 0;  // of the view's scene, when the look began
    bool drawn_ = false;     // the page has drawn: awaiting the view's render
};

}  // namespace tavrin::web
