#pragma once
// The web browser control: a QWebEngineView of its own, on a profile without
// our scheme and with no web channel, showing local pages by file URL.
#include "platform/olectrls.h"

#include <QObject>
#include <QPointer>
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

private:
    void navigate(const QString& path);

    QPointer<QWebEngineView> view_;
    // Ours, not the view's: the view goes with its parent widget, which may
    // be before this object.
    std::unique_ptr<QWebEnginePage> page_;
    QUrl url_;
};

}  // namespace tavrin::web
