#pragma once
// The web browser control: a QWebEngineView of its own, on a profile with no
// web channel, showing the course's pages through our scheme. A page stays
// inside the course: it loads nothing from elsewhere, navigates only to the
// course's pages, opens no dialog and writes no download.
#include "controls/web/engine.h"
#include "platform/olectrls.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

#include <QWebEnginePage>
#include <QWebEngineView>


namespace tavrin::web {

class ViewFrames;

class WebBrowserObject : public QObject, public tv::OleObject {
    Q_OBJECT
public:
    explicit WebBrowserObject(QWidget* parent);
    ~WebBrowserObject() override;

    QWidget* widget() override;
    void putProperty(int dispid, const QVariant& value) override;
    QVariant invoke(int dispid, const QVariantList& args) override;

    QWebEngineView* view() const { return view_; }
    QWebEnginePage* page() const { return page_.get(); }
    QUrl pageUrl() const { return url_; }
    // The page navigated to last has been drawn in the shown view.
    bool contentShown() const override { return shown_; }

signals:
    // The render process ended; the page is loaded again after delayMs.
    void recovering(int delayMs);

private:
    void navigate(const QString& path);
    void setShown(bool shown);
    void lookForPicture();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onRenderProcessTerminated();

    QPointer<QWebEngineView> view_;
    // Ours, not the view's: the view goes with its parent widget, which may
    // be before this object.
    std::unique_ptr<QWebEnginePage> page_;
    QUrl url_;
    bool loaded_ = false;   // the navigation to url_ has finished
    bool shown_ = true;
    int look_ = 0;          // counts the looks, so that an old one's answer is dropped
    QTimer lookTimer_;
    ViewFrames* frames_ = nullptr;
    int rendersBefore_ = 0; // of the view's scene, when the look began
    bool drawn_ = false;    // the page has drawn: awaiting the view's render
    RecoveryBackoff recovery_;
    QTimer reload_;
};

}  // namespace tavrin::web
