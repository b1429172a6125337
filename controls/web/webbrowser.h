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

signals:
    // The render process ended; the page is loaded again after delayMs.
    void recovering(int delayMs);

private:
    void navigate(const QString& path);
    void onRenderProcessTerminated();

    QPointer<QWebEngineView> view_;
    // Ours, not the view's: the view goes with its parent widget, which may
    // be before this object.
    std::unique_ptr<QWebEnginePage> page_;
    QUrl url_;
    RecoveryBackoff recovery_;
    QTimer reload_;
};

}  // namespace tavrin::web
