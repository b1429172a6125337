#pragma once
// What the web controls share: a QWebEngineView and its page, owned here and
// ended in the order the engine needs, and the recovery of a page whose
// render process ended: loaded again after a backoff, by the control's own
// reload.
#include "controls/web/engine.h"
#include "platform/olectrls.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

#include <QWebEnginePage>
#include <QWebEngineView>

namespace tavrin::web {

class WebViewObject : public QObject, public tv::OleObject {
    Q_OBJECT
public:
    ~WebViewObject() override;

    QWidget* widget() override;
    QWebEngineView* view() const { return view_; }
    QWebEnginePage* page() const { return page_.get(); }

signals:
    // The render process ended; the page is loaded again after delayMs.
    void recovering(int delayMs);

protected:
    // The view is the parent widget's; name says whose process it is in the log.
    WebViewObject(QWebEngineView* view, std::unique_ptr<QWebEnginePage> page, QuietPage::Category log, const char* name);

    // Called when the render process has ended, before the wait.
    virtual void renderProcessEnded() {}
    // The wait is over: load the page again.
    virtual void reloadAfterEnd() = 0;
    // A navigation of the control's own replaces a reload still to come.
    void cancelReload() { reload_.stop(); }
    // The page showed it is alive.
    void pageAlive() { recovery_.reset(); }

    QPointer<QWebEngineView> view_;
    // Ours, not the view's: the view goes with its parent widget, which may
    // be before this object.
    std::unique_ptr<QWebEnginePage> page_;

private:
    void onRenderProcessTerminated();

    QuietPage::Category log_;
    const char* name_;
    RecoveryBackoff recovery_;
    QTimer reload_;
};

}  // namespace tavrin::web
