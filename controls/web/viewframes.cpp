#include "controls/web/viewframes.h"

#include <QChildEvent>
#include <QQuickWidget>
#include <QQuickWindow>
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
    QQuickWindow* scene = nullptr;
    for (QQuickWidget* w : view_->findChildren<QQuickWidget*>(Qt::FindDirectChildrenOnly))
        scene = w->quickWindow();
    if (!scene || scene == scene_)
        return;
    if (scene_)
        disconnect(scene_, nullptr, this, nullptr);
    scene_ = scene;
    // The scene of a widget renders on the user-interface thread.
    connect(scene, &QQuickWindow::afterRendering, this, [this] {
        ++count_;
        emit rendered();
    });
}

}  // namespace tavrin::web
