#pragma once
// The pictures a web view has put together for the display: the page's
// frames reach the view's own scene, which renders them; a frame drawn in
// the page is on the display only once the scene has rendered after it.
#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <vector>

class QQuickWidget;
class QQuickWindow;
class QWebEngineView;

namespace tavrin::web {

class ViewFrames : public QObject {
    Q_OBJECT
public:
    explicit ViewFrames(QWebEngineView* view);
    // Renders of the view's scene so far.
    int count() const { return count_; }

    // Points of the view (its own pixels) whose colour each later render
    // reads back from the scene, for rendered() to look at; none: no reads.
    // Where the scene can't be read back (not drawn with OpenGL) nothing is
    // read and seen() stays empty.
    void readBack(std::vector<QPoint> points);
    // The colours at those points in the last render, in their order.
    const std::vector<QColor>& seen() const { return seen_; }

signals:
    void rendered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void read();

    QWebEngineView* view_;
    QPointer<QQuickWidget> widget_;
    QPointer<QQuickWindow> scene_;
    int count_ = 0;
    std::vector<QPoint> points_;
    std::vector<QColor> seen_;
};

}  // namespace tavrin::web
