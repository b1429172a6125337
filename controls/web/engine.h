#pragma once
// The shared engine state behind the controls: one profile for the Flash
// host pages and one for the browser, each with our scheme and nothing else
// (no network, no file URLs, no downloads, nothing kept on disk), made on
// first use and released when the engine stops.
#include <QByteArray>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QString>
#include <QWebEnginePage>
#include <optional>

class QWebEngineProfile;

namespace tavrin::web {

QWebEngineProfile* playerProfile();
QWebEngineProfile* browserProfile();
// The folder of the executable, as the content paths name it: the system's
// own bytes.
QByteArray contentRootFolder();
// A local path's bytes as the user reads them (in the locale's code page).
QString displayPath(const QByteArray& local);
// localPathOf() for a put or a navigation: a folder the locale can't spell
// is an error of the control that names the file.
QByteArray localPathForControl(const QString& controlPath);
// Whether the bytes name a regular file; its first bytes, or nothing when
// it can't be read.
bool isFile(const QByteArray& local);
std::optional<QByteArray> fileHead(const QByteArray& local, int size);
// The engine's command line: ours, then the given ones (the environment's),
// whose script-engine flags are added to ours.
QByteArray chromiumFlags(const QByteArray& given);

// A page that shows no JavaScript dialog: alert() returns at once, confirm()
// and prompt() answer no, so a page that loops on them holds no window. What
// they say goes to the log, at debug level, and so does the console, whose
// errors are warnings where the page's own scripts are ours.
class QuietPage : public QWebEnginePage {
public:
    using Category = const QLoggingCategory& (*)();
    enum class ConsoleErrors { Debug, Warning };
    QuietPage(QWebEngineProfile* profile, Category log, ConsoleErrors errors)
        : QWebEnginePage(profile, nullptr), log_(log), errors_(errors)
    {
    }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
    void javaScriptAlert(const QUrl& origin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue, QString* result) override;
    Category log_;
    ConsoleErrors errors_;
};

// How long to wait before loading a page again after its render process
// ended: at once, unless it ended again soon after the last reload; then
// longer each time, so that a page that keeps killing its process does not
// keep the machine busy restarting it.
class RecoveryBackoff {
public:
    // The delay for an ending now.
    int next();
    // The reload starts now.
    void reloading() { sinceReload_.start(); }
    // The page showed it is alive: the next ending is recovered at once.
    void reset() { delayMs_ = 0; }

private:
    QElapsedTimer sinceReload_;
    int delayMs_ = 0;
};

}  // namespace tavrin::web
