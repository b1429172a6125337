#pragma once
// For the profile run only: a script in each Flash host page logs the steps
// of a movie load and the page's next animation frames to the console, with
// the page's own clock; the host page's console category brings them back,
// and they are stamped on the monotonic clock in Recorder::path as
// "<probe id>:<step>".
class QWebEnginePage;

namespace tavrin::bench {

// Before the application object: turns the host page's console debug
// output on and takes the script's lines out of it.
void enablePathLog();
bool pathLogEnabled();
void addPathScript(QWebEnginePage* page, int probeId);
// In every run: Ruffle's wasm memory (tavrinBenchWasm()) and the removed
// players still alive (tavrinBenchRetained()) for the memory marks.
void addMemoryScript(QWebEnginePage* page);

}  // namespace tavrin::bench
