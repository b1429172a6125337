/*
 * Times what the player does by standing between it and its controls. The factories set by
 * installProbes() make probes around the real Flash and browser objects; these and the
 * application-wide PaintWatch filter stamp events into the single Recorder. Each new stamp runs
 * onStamp, through which a waiting caller rechecks its condition, and after() then finds the time
 * it wants. The probes must be registered before the controls are made, and clear() makes room for
 * a new measurement.
 */
#include "bench/probes.h"

#include "bench/clock.h"
#include "bench/markers.h"
#include "bench/pathlog.h"
#include "controls/hostedcontrols.h"
#include "platform/extctrls.h"
#include "platform/forms.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

#include <algorithm>

namespace tavrin::bench {

Recorder& Recorder::instance()
{
    static Recorder recorder;
    return recorder;
}

int64_t Recorder::after(const std::vector<Stamp>& list, int64_t since, const QString& name)
{
    // Relies on the list being in time order, which stamp() keeps by appending the current time.
    // The bound is strict: with stamps at 10, 20 and 30 and since at 20, the search starts at 30.
    auto it = std::upper_bound(list.begin(), list.end(), since, [](int64_t t, const Stamp& s) { return t < s.at; });
    for (; it != list.end(); ++it)
        if (name.isEmpty() || it->what == name)
            return it->at;
    return 0;
}

void Recorder::stamp(std::vector<Stamp>& list, const QString& what)
{
    list.push_back({what, monotonicNs()});
    notify();
}

void Recorder::stampFirst(QHash<QString, int64_t>& firsts, const QString& what)
{
    // Repeats return before notify(), so the flood of paints does not make waiters recheck.
    if (firsts.contains(what))
        return;
    firsts.insert(what, monotonicNs());
    notify();
}

void Recorder::notify()
{
    if (onStamp) {
        // A handler may clear onStamp while it runs; without the copy that would destroy its own
        // captures under it.
        const std::function<void()> call = onStamp;
        call();
    }
}

void Recorder::clear()
{
    for (auto* list : {&markers, &flashReady, &flashWarm, &moviePuts, &pageLoads, &path})
        list->clear();
    firstPaint.clear();
    firstExpose.clear();
}

namespace {

// The screen a widget is on, by the screen's object name.
QString screenOf(const QWidget* w)
{
    const QWidget* top = w ? w->window() : nullptr;
    return qobject_cast<const tv::TForm*>(top) ? top->objectName() : QString();
}

}  // namespace

FlashProbe::FlashProbe(QWidget* parent) : Decorator(parent)
{
    static int made = 0;
    id_ = ++made;
    // Before the host page's load, asked for just now, has begun.
    addMemoryScript(inner_->page());
    if (pathLogEnabled())
        addPathScript(inner_->page(), id_);
    inner_->setEventSink([this](int dispid, const tv::EventArgs& args) {
        // Stamped before the event is passed on, so the time leaves out the screen's own handling.
        // The marker is still forwarded like other commands.
        if (dispid == tavrin::dispid::FSCommand && args.value(0).toString() == QLatin1String(kMarkerCommand))
            Recorder::instance().stamp(Recorder::instance().markers, args.value(1).toString());
        fireEvent(dispid, args);
    });
    QObject::connect(inner_.get(), &web::FlashPlayerObject::ready, inner_.get(),
                     [this] { Recorder::instance().stamp(Recorder::instance().flashReady, owner()); });
    QObject::connect(inner_.get(), &web::FlashPlayerObject::warm, inner_.get(),
                     [this] { Recorder::instance().stamp(Recorder::instance().flashWarm, owner()); });
}

void FlashProbe::putProperty(int dispid, const QVariant& value)
{
    Recorder::instance().stamp(Recorder::instance().moviePuts, owner());
    inner_->putProperty(dispid, value);
}

QString FlashProbe::owner() const
{
    // Looked up at each call, so the name follows the view's current form; it is empty when there
    // is none.
    return screenOf(inner_->view());
}

void FlashProbe::raiseCommand(const QString& command, const QString& args)
{
    fireEvent(tavrin::dispid::FSCommand, {command, args});
}

BrowserProbe::BrowserProbe(QWidget* parent) : Decorator(parent)
{
    QObject::connect(inner_->page(), &QWebEnginePage::loadFinished, inner_.get(), [](bool ok) {
        // A failed load is stamped too, so a wait for any page load ends on it.
        Recorder::instance().stamp(Recorder::instance().pageLoads, ok ? QStringLiteral("ok") : QStringLiteral("failed"));
    });
}

void installProbes(tv::ControlRegistry& registry)
{
    registry.registerClass(tavrin::clsid::ShockwaveFlash, [](QWidget* parent) -> std::unique_ptr<tv::OleObject> {
        return std::make_unique<FlashProbe>(parent);
    });
    registry.registerClass(tavrin::clsid::WebBrowser, [](QWidget* parent) -> std::unique_ptr<tv::OleObject> {
        return std::make_unique<BrowserProbe>(parent);
    });
}

bool PaintWatch::eventFilter(QObject* watched, QEvent* event)
{
    Recorder& r = Recorder::instance();
    // The filter runs before the widget handles the event, so the stamp marks the start of
    // painting, not its end.
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (!r.introFrame) {
            if (auto* panel = qobject_cast<tv::TPanel*>(watched); panel && panel->hasPicture()) {
                r.introFrame = monotonicNs();
                r.notify();
            }
        }
        const QString screen = screenOf(w);
        if (!screen.isEmpty()) {
            // The movie control's own view apart from the rest of the screen.
            bool inView = false;
            for (const QWidget* p = w; p && !inView; p = p->parentWidget())
                inView = qobject_cast<const QWebEngineView*>(p) != nullptr;
            r.stampFirst(r.firstPaint, screen);
            if (inView)
                r.stampFirst(r.firstPaint, screen + QStringLiteral("-view"));
        }
    } else if (event->type() == QEvent::Expose && watched->isWindowType()) {
        auto* window = static_cast<QWindow*>(watched);
        // Expose also comes when a window stops being visible, so the window's state decides.
        if (window->isExposed())
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->windowHandle() == window && qobject_cast<tv::TForm*>(top))
                    r.stampFirst(r.firstExpose, top->objectName());
    }
    return false;
}

}  // namespace tavrin::bench
