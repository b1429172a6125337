/*
 * Ties a view to its page and, when the render process ends, calls the derived class's hook,
 * announces a delay and has a timer call its reload.
 */
#include "controls/web/webview.h"

#include <QLoggingCategory>

namespace tavrin::web {

WebViewObject::WebViewObject(QWebEngineView* view, std::unique_ptr<QWebEnginePage> page, QuietPage::Category log,
                             const char* name)
    : view_(view), page_(std::move(page)), log_(log), name_(name)
{
    view_->setPage(page_.get());
    reload_.setSingleShot(true);
    connect(&reload_, &QTimer::timeout, this, [this] {
        recovery_.reloading();
        reloadAfterEnd();
    });
    connect(page_.get(), &QWebEnginePage::renderProcessTerminated, this, &WebViewObject::onRenderProcessTerminated);
}

WebViewObject::~WebViewObject()
{
    // The derived part is already gone, so no late signal may start a reload.
    disconnect(page_.get(), nullptr, this, nullptr);
    // The view before its page.
    delete view_.data();
}

QWidget* WebViewObject::widget()
{
    return view_;
}

void WebViewObject::onRenderProcessTerminated()
{
    renderProcessEnded();
    // At first 0 ms; ends within 5 s of a reload give 250, 500 and so on, up to 10000.
    const int delayMs = recovery_.next();
    qCWarning(log_) << "the" << name_ << "render process ended; reloading in" << delayMs << "ms:" << page_->url();
    emit recovering(delayMs);
    reload_.start(delayMs);
}

}  // namespace tavrin::web
