#include "controls/web/viewframes.h"

#include <QChildEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEngineView>

namespace tavrin::web {

ViewFrames::ViewFrames(QWebEngineView* view) : QObject(view), view_(view)
{
    // The view makes its scene's widget when the page first needs one, and
    // anew after its render process has gone.
    view_->installEventFilter(this);
    follow();
}

bool ViewFrames::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished))
        follow();
    return false;
}

void ViewFrames::follow()
{
    QQuickWidget* widget = nullptr;
    for (QQuickWidget* w : view_->findChildren<QQuickWidget*>(Qt::FindDirectChildrenOnly))
        widget = w;
    QQuickWindow* scene = widget ? widget->quickWindow() : nullptr;
    if (!scene || scene == scene_)
        return;
    if (scene_)
        disconnect(scene_, nullptr, this, nullptr);
    widget_ = widget;
    scene_ = scene;
    // The scene of a widget renders on the user-interface thread. The reads
    // come at the end of its pass, when what it drew can be read back.
    connect(scene, &QQuickWindow::afterRenderPassRecording, this, &ViewFrames::read, Qt::DirectConnection);
    connect(scene, &QQuickWindow::afterRendering, this, [this] {
        ++count_;
        emit rendered();
    });
}

void ViewFrames::readBack(std::vector<QPoint> points)
{
    points_ = std::move(points);
    seen_.clear();
}

void ViewFrames::read()
{
    seen_.clear();
    if (points_.empty() || !scene_ || !widget_ || scene_->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
        return;
    scene_->beginExternalCommands();
    if (QOpenGLContext* gl = QOpenGLContext::currentContext()) {
        QOpenGLFunctions* f = gl->functions();
        // The scene's target, bottom row first.
        const qreal ratio = widget_->devicePixelRatioF();
        const int height = qRound(widget_->height() * ratio);
        GLint alignment = 4;
        f->glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        f->glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (const QPoint& p : points_) {
            unsigned char rgba[4] = {0, 0, 0, 0};
            f->glReadPixels(qRound(p.x() * ratio), height - 1 - qRound(p.y() * ratio), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                            rgba);
            seen_.emplace_back(rgba[0], rgba[1], rgba[2]);
        }
        f->glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    }
    scene_->endExternalCommands();
}

}  // namespace tavrin::web
