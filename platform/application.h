#pragma once
// The application object: title, main form, the screens it owns, the message
// loop, terminate, the exception handler and the orderly shutdown.
#include "platform/classes.h"
#include "platform/sysutils.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QApplication;

namespace tv {

class TForm;
struct Platform;
namespace media {
class System;
}
class ReportQueue;

// Catches SIGTERM, SIGHUP and SIGINT from here on and turns them into an
// orderly end once the loop runs; a signal the parent set to be ignored (as
// nohup does) stays ignored. Call it first thing in main(); it runs once.
void installSignalHandling();

// Why the windowing system can't be reached (no X display to connect to), or
// empty when it can: one line for the terminal, in bytes, with the command
// that runs the program at programPath (its own bytes) instead.
std::string displayProblem(std::string_view programPath);

class TApplication : public QObject {
    Q_OBJECT
public:
    using ExceptionHandler = std::function<void(TObject* sender, const std::exception& error)>;

    // Qt gets the program name alone, so that no command-line option of its
    // own can change the player. The screens are made of `platform`'s
    // classes and its engines are run; it must outlive the application
    // object. The media players play through `media`, the real media system
    // when it is null.
    TApplication(const char* programName, Platform& platform, media::System* media = nullptr);
    ~TApplication() override;

    void Initialize();

    QString Title() const { return title_; }
    void setTitle(const QString& title);

    TForm* MainForm() const { return mainForm_; }
    media::System& Media() const { return *media_; }
    Platform& platform() const { return platform_; }
    QByteArray ExeName() const;

    // Allocates the screen, stores it in ref, then constructs it (layout,
    // then OnCreate). A failing construction destroys it, empties ref and
    // throws on. The application owns the screen from then on.
    template <class T>
    void CreateForm(T*& ref)
    {
        auto form = std::make_unique<T>();
        ref = form.get();
        try {
            constructForm(form.get());
        } catch (...) {
            ref = nullptr;
            throw;  // the half-built screen goes with form
        }
        adoptForm(std::move(form));
    }

    // Shows the main form, runs the loop until terminated, then shuts down.
    void Run();
    // Posts the quit and returns; asking again before the loop ends changes nothing.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // Reports an error that escaped a handler.
    void HandleException(TObject* sender, const std::exception& error);
    // Reports an error that ends the start-up; waits until the user has seen it.
    void HandleFatal(const std::exception& error);
    // Reports an error after which the program can't go on: once the user has
    // seen it, the loop ends and the program exits with code 1.
    void Fail(const std::exception& error);
    // 0 on every orderly end; 1 after Fail.
    int ExitCode() const { return exitCode_; }
    // Replaces the reporting (tests record instead); an empty handler restores the default.
    void setOnException(ExceptionHandler handler) { onException_ = std::move(handler); }

    // The screens the application owns, in creation order.
    const std::vector<std::unique_ptr<TForm>>& forms() const { return forms_; }
    // Hides every screen, then destroys the remaining ones, the last created first.
    void DestroyForms();
    // Destroys a screen of the application's at its release; false for a
    // form it doesn't own, which stays its creator's.
    bool releaseForm(TForm* form);

    // Called by a form's destructor.
    void formDestroyed(TForm* form);

signals:
    // Each call of Terminate, also one that changes nothing.
    void terminateRequested();
    // A form's hold of the display's old picture has ended: its content is
    // shown, or the form was hidden meanwhile.
    void displaySettled();

private:
    void constructForm(TForm* form);
    void adoptForm(std::unique_ptr<TForm> form);
    void installSessionEndHandler();
    void stopEngines();
    void endWith(int exitCode);

    std::unique_ptr<QApplication> qt_;
    Platform& platform_;
    media::System* media_;
    QString title_;
    TForm* mainForm_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
    bool terminated_ = false;
    bool enginesStarted_ = false;
    ExceptionHandler onException_;
    std::unique_ptr<ReportQueue> reports_;
    int exitCode_ = 0;
    friend class ReportQueue;
};

extern TApplication* Application;

// Runs one event handler: whatever escapes it goes to the exception handler,
// so no error crosses Qt's event loop or a hosted control's event call.
template <class F>
void dispatch(TObject* sender, F&& handler) noexcept
{
    try {
        handler();
    } catch (const std::exception& e) {
        if (Application)
            Application->HandleException(sender, e);
    } catch (...) {
        if (Application)
            Application->HandleException(sender, Exception(QStringLiteral("Unknown error")));
    }
}

// The text a report shows: "ClassName: message" for our errors.
QString describeError(const std::exception& error);

}  // namespace tv
