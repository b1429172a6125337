#pragma once
// The pictures a web view has put together for the display: the page's
// frames reach the view's own scene, which renders them; a frame drawn in
// the page is on the display only once the scene has rendered after it.
#include <QObject>
#include <QPointer>

class QQuickWindow;
class QWebEngineView;

namespace tavrin::web {

class ViewFrames : public QObject {
    Q_OBJECT
public:
    explicit ViewFrames(QWebEngineView* view);
    // Renders of the view's scene so far.
    int count() const { return count_; }

signals:
    void rendered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QWebEngineView* view_;
    QPointer<QQuickWindow> scene_;
    int count_ = 0;
};

}  // namespace tavrin::web
