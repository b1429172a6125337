/*
 * Brings steps seen inside a web page onto the bench's monotonic clock. An injected script writes
 * each step to the console with the page's wall-clock time; a Qt message handler catches those
 * lines, shifts the time by a fixed offset and appends them to the Recorder. The offset and the
 * handler are set up once and must be in place before a page logs. A second script is independent
 * of this: it leaves two functions on the window that give memory figures when called.
 */
#include "bench/pathlog.h"

#include "bench/clock.h"
#include "bench/probes.h"

#include <QLoggingCategory>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <cstring>

namespace tavrin::bench {

namespace {

bool g_enabled = false;
// The handler that was in place before; messages not consumed here are passed on to it.
QtMessageHandler g_next = nullptr;
// With the real clock at 1,000,000 s and the monotonic one at 400 s this holds 999,600 s, so a
// step logged at 1,000,001 s is recorded as 401 s.
int64_t g_realMinusMonotonic = 0;  // ns

// tavrinLoad is wrapped as host.js defines it; every new player element,
// its load events and the animation frames after it are logged, and so are
// the frames after the page is shown again.
const char kScript[] = R"((function () {
  "use strict";
  const id = @ID@;
  const log = (step) => console.log("tavrin-bench " + id + " " + step + " " + (performance.timeOrigin + performance.now()).toFixed(3));
  const frames = (label, count) => {
    let k = 0;
    const next = () => { log(label + k); if (++k < count) requestAnimationFrame(next); };
    requestAnimationFrame(next);
  };
  let load;
  Object.defineProperty(window, "tavrinLoad", {
    configurable: true,
    get() { return load && ((generation, options) => { log("load"); return load(generation, options); }); },
    set(f) { load = f; },
  });
  new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes)
        if (node.nodeName === "RUFFLE-PLAYER") {
          log("element");
          node.addEventListener("loadedmetadata", () => log("metadata"));
          node.addEventListener("loadeddata", () => log("loaded"));
          frames("frame", 8);
        }
    }
  }).observe(document, { childList: true, subtree: true });
  document.addEventListener("visibilitychange", () => {
    log(document.visibilityState);
    if (document.visibilityState === "visible")
      frames("shown-frame", 3);
  });
})();)";

// In every run: Ruffle's wasm memory is measured and removed players are
// counted.
const char kMemoryScript[] = R"((function () {
  "use strict";
  // Ruffle's linear memory, caught as its module is instantiated.
  const memories = [];
  for (const name of ["instantiate", "instantiateStreaming"]) {
    const real = WebAssembly[name];
    WebAssembly[name] = function (...args) {
      return real.apply(this, args).then((result) => {
        const instance = result.instance || result;
        if (instance.exports && instance.exports.memory)
          memories.push(instance.exports.memory);
        return result;
      });
    };
  }
  window.tavrinBenchWasm = () => memories.reduce((sum, memory) => sum + memory.buffer.byteLength, 0);
  // Players taken out of the page, held weakly: the ones a collection
  // leaves are kept alive by something else.
  const removed = [];
  window.tavrinBenchRetained = () => removed.filter((ref) => ref.deref() !== undefined).length;
  new MutationObserver((records) => {
    for (const record of records)
      for (const node of record.removedNodes)
        if (node.nodeName === "RUFFLE-PLAYER")
          removed.push(new WeakRef(node));
  }).observe(document, { childList: true, subtree: true });
})();)";

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && std::strcmp(context.category, "tavrin.web.flash.js") == 0) {
        Recorder& r = Recorder::instance();
        if (message.startsWith(QLatin1String("tavrin-bench "))) {
            const QStringList parts = message.split(QLatin1Char(' '));
            // A line reads "tavrin-bench 3 load 1700000000000.125": probe id, step, then
            // milliseconds since the epoch, times 1e6 for nanoseconds. value() gives an empty
            // string for a missing part, where indexing would go out of bounds.
            const int64_t at = int64_t(parts.value(3).toDouble() * 1e6) - g_realMinusMonotonic;
            r.path.push_back({parts.value(1) + QLatin1Char(':') + parts.value(2), at});
            return;
        }
        // This line carries no probe id or page time, so it gets "?" and the moment of its
        // arrival. It is not consumed here: the level test below decides whether it is passed on.
        if (message.contains(QLatin1String("New Ruffle instance created")))
            r.stamp(r.path, QStringLiteral("?:instance"));
        // Debug output of this category is switched on for the script's sake, so the rest of it is
        // dropped; warnings and errors still go through.
        if (type == QtDebugMsg)
            return;
    }
    if (g_next)
        g_next(type, context, message);
}

}  // namespace

void enablePathLog()
{
    g_enabled = true;
    timespec real{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    // The two clocks are read one right after the other, as the time between the reads goes into
    // the offset.
    g_realMinusMonotonic = int64_t(real.tv_sec) * 1000000000 + real.tv_nsec - monotonicNs();
    // Without this rule a disabled debug category would drop the script's lines before the handler
    // saw them.
    QLoggingCategory::setFilterRules(QStringLiteral("tavrin.web.flash.js.debug=true"));
    g_next = qInstallMessageHandler(handler);
}

bool pathLogEnabled()
{
    return g_enabled;
}

namespace {

void addScript(QWebEnginePage* page, const QString& name, const QString& source)
{
    QWebEngineScript script;
    script.setName(name);
    // The hooks must exist before the page's own scripts run: tavrinLoad is caught as it is
    // assigned, and WebAssembly.instantiate as it is called.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // An isolated world has its own JavaScript globals, so wrappers set there would not be seen by
    // the page's code.
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setSourceCode(source);
    page->scripts().insert(script);
}

}  // namespace

void addPathScript(QWebEnginePage* page, int probeId)
{
    // The id goes in as a bare number, so probe 3 gives "const id = 3" and its lines can be told
    // from those of other pages. A new player logs frame0 to frame7, and a page shown again
    // shown-frame0 to shown-frame2.
    addScript(page, QStringLiteral("tavrin-bench-path"),
              QString::fromLatin1(kScript).replace(QLatin1String("@ID@"), QString::number(probeId)));
}

void addMemoryScript(QWebEnginePage* page)
{
    // The wasm total is worked out at each call from the memory's current buffer, because growing
    // a memory replaces that buffer. The count of retained players includes those not yet
    // collected, so it says something only after a garbage collection.
    addScript(page, QStringLiteral("tavrin-bench-memory"), QString::fromLatin1(kMemoryScript));
}

}  // namespace tavrin::bench
