#pragma once
// What the bench sees of the real player, without touching its code: the
// control objects are made through decorating factories that wrap the real
// Flash and browser objects and note their events, and an application event
// filter notes paints and exposes. Everything is stamped on the monotonic
// clock and kept in the one Recorder.
#include "controls/web/flashplayer.h"
#include "controls/web/webbrowser.h"
#include "platform/olectrls.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWindow;

namespace tavrin::bench {

struct Stamp {
    QString what;
    int64_t at;
};

class Recorder {
public:
    static Recorder& instance();

    // The first stamp of list named name (any when name is empty) taken
    // after since; 0 when there is none.
    static int64_t after(const std::vector<Stamp>& list, int64_t since, const QString& name = {});

    std::vector<Stamp> markers;     // first-frame FSCommands, by movie
    std::vector<Stamp> flashReady;  // host page up, by screen
    std::vector<Stamp> flashWarm;   // Ruffle loaded, by screen
    std::vector<Stamp> moviePuts;   // Movie put, by screen
    std::vector<Stamp> pageLoads;   // browser loadFinished ("ok" / "failed")
    std::vector<Stamp> path;        // profile runs: steps inside the host pages (pathlog.h)
    // The first Paint of any widget of a screen ("zym"; "zym-view" for its
    // movie view alone) and Expose of its window, since the last clear:
    // paints come by the thousand, so only the first of each is kept.
    QHash<QString, int64_t> firstPaint;
    QHash<QString, int64_t> firstExpose;
    int64_t introFrame = 0;   // first paint of the intro panel with a picture
    int64_t engineStart = 0;  // the application is initialised

    // Called after every new stamp (a copy of it: it may replace itself).
    std::function<void()> onStamp;
    void stamp(std::vector<Stamp>& list, const QString& what);
    void stampFirst(QHash<QString, int64_t>& firsts, const QString& what);
    void notify();
    // Forgets every stamp but the intro's, so a long run keeps no history.
    void clear();
};

// Forwards everything to the real object it wraps.
template <class Inner>
class Decorator : public tv::OleObject {
public:
    explicit Decorator(QWidget* parent) : inner_(std::make_unique<Inner>(parent)) {}
    QWidget* widget() override { return inner_->widget(); }
    void loadState(const QMap<QString, QString>& state) override { inner_->loadState(state); }
    void putProperty(int dispid, const QVariant& value) override { inner_->putProperty(dispid, value); }
    QVariant invoke(int dispid, const QVariantList& args) override { return inner_->invoke(dispid, args); }
    Inner* inner() const { return inner_.get(); }

protected:
    std::unique_ptr<Inner> inner_;
};

// The Flash object, noting marker commands, readiness and movie puts; it
// can raise an FSCommand on the control as the movie would.
class FlashProbe : public Decorator<web::FlashPlayerObject> {
public:
    explicit FlashProbe(QWidget* parent);
    void putProperty(int dispid, const QVariant& value) override;

    // The name the stamps carry ("zym", "showFlash"): the screen it is on.
    QString owner() const;
    // Through the control's event path, to the screen's handler.
    void raiseCommand(const QString& command, const QString& args = {});
    // The id its page's path steps carry.
    int id() const { return id_; }

private:
    int id_;
};

// The browser object, noting its page's loadFinished.
class BrowserProbe : public Decorator<web::WebBrowserObject> {
public:
    explicit BrowserProbe(QWidget* parent);
};

// Replaces the factories installWebControls() registered in `registry` by
// the probes; call it right after installWebControls().
void installProbes(tv::ControlRegistry& registry);

// Notes the intro panel's first picture, and paints and exposes of screens.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tavrin::bench
