#pragma once
// The Flash movie control: Ruffle in a host page of ours, in its own
// QWebEngineView. Movie puts go to the page as loads; the movie's
// FSCommands come back over a web channel and are raised as events, in order,
// on the user-interface thread. A render process that dies is replaced and
// the movie loaded again.
#include "controls/web/webview.h"

#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <vector>
#include <memory>


namespace tavrin::web {

class FlashPlayerObject;
class ViewFrames;

// The one object the host page reaches; nothing else of the program is on
// the channel.
class PlayerBridge : public QObject {
    Q_OBJECT
public:
    explicit PlayerBridge(FlashPlayerObject* owner);

public slots:
    void hostReady();
    void playerWarm();
    // samples: [x, y, r, g, b], points of the picture in the page's pixels.
    void moviePresented(int generation, const QVariantList& samples);
    void fsCommand(int generation, const QString& command, const QString& args);
    // A load that failed; generation -1: Ruffle itself.
    void failed(int generation, const QString& reason);

private:
    FlashPlayerObject* owner_;
};

class FlashPlayerObject : public WebViewObject {
    Q_OBJECT
public:
    explicit FlashPlayerObject(QWidget* parent);

    void loadState(const QMap<QString, QString>& state) override;
    void putProperty(int dispid, const QVariant& value) override;
    QVariant invoke(int dispid, const QVariantList& args) override;
    // The current movie's picture has reached the shown view.
    bool contentShown() const override;

    // The host page is up and takes movies.
    bool isReady() const { return ready_; }
    // Ruffle's wasm is loaded: a movie put now is a warm load.
    bool isWarm() const { return warm_; }
    QUrl movieUrl() const { return movie_; }
    // Movies a host page takes before it is loaded afresh: Ruffle 0.6 never
    // gives back the memory of the movies it has played.
    static constexpr int kMoviesPerHostPage = 50;
    // A host page that hasn't said it is ready by then is reported.
    static constexpr int kHostReadyTimeoutMs = 30000;

signals:
    void ready();
    // The host page is loaded afresh, with the movie put after it.
    void recycling();
    void warm();

private:
    friend class PlayerBridge;
    void onHostReady();
    void onWarm();
    void onPresented(int generation, const QVariantList& samples);
    void onViewRendered();
    bool viewShowsSamples() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void onFSCommand(int generation, const QString& command, const QString& args);
    void onFailed(int generation, const QString& reason);
    void reportMovie(const QString& what);
    void setMovie(const QString& path);
    void sendMovie();
    void drainCommands();
    void renderProcessEnded() override;
    void reloadAfterEnd() override;
    void loadHost();

    PlayerBridge* bridge_ = nullptr;
    QJsonObject options_;
    QUrl movie_;
    QUrl movieBase_;
    QString moviePath_;     // on disk, as the user finds it
    QString movieProblem_;  // why the movie can't be loaded at all, or empty
    bool movieReported_ = false;
    bool ruffleFailed_ = false;
    QTimer* readyTimer_ = nullptr;
    int generation_ = 0;  // of the load last sent; 0 before any movie
    int presented_ = 0;   // the load last drawn in the shown view
    int presenting_ = 0;  // drawn in the page, awaiting the view's render
    int rendersBefore_ = 0;
    int rendersNeeded_ = 1;
    int drawnBefore_ = 0;          // the load last drawn in a shown view, before a hide
    std::vector<QColor> samples_;  // what presenting_ shows at the points read back
    ViewFrames* frames_ = nullptr;
    int moviesOnPage_ = 0;
    int nextGeneration_ = 1;
    bool ready_ = false;
    bool warm_ = false;
    struct Command {
        int generation;
        QString command;
        QString args;
    };
    std::deque<Command> commands_;
    bool delivering_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrin::web
