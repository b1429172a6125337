#include "platform/application.h"

#include "content/contentpath.h"
#include "platform/forms.h"
#include "platform/media.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <deque>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tv {

TApplication* Application = nullptr;

namespace {

// Errors that escape the handling of an event end up here, not in Qt.
class LoopApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        bool handled = false;
        dispatch(receiver, [&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

int g_sessionPipe[2] = {-1, -1};

void onSessionEnd(int)
{
    const char byte = 1;
    ssize_t ignored = ::write(g_sessionPipe[1], &byte, 1);
    (void)ignored;
}

// True when a signal came since the last call.
bool takeSessionEnd()
{
    bool any = false;
    char buf[16];
    while (g_sessionPipe[0] >= 0 && ::read(g_sessionPipe[0], buf, sizeof buf) > 0)
        any = true;
    return any;
}

int g_argc = 1;
char* g_argv[2] = {nullptr, nullptr};

}  // namespace

namespace content = tavrin::content;

// The bytes the system knows a reported file by: the folder's own bytes
// where the name starts with the program's folder, the rest in the
// locale's code page (Qt 6 would take every name for UTF-8); none when the
// locale can't spell it.
static std::optional<std::string> systemName(const QString& name)
{
    try {
        return content::localBytes(name.toStdU16String());
    } catch (const content::UnspellableFolder&) {
        return std::nullopt;
    }
}

// Text for the terminal, which reads the locale's code page.
static std::string terminalText(const QString& text)
{
    if (auto bytes = content::narrow(text.toStdU16String(), content::CodePage::threadCodePage()))
        return *bytes;
    return text.toStdString();
}

// What a report shows: the error's own text, then the file it concerns and
// its folder each on a line of their own, then the error's class.
static QString reportDetail(const std::exception& error)
{
    auto* e = dynamic_cast<const Exception*>(&error);
    if (!e)
        return {};
    QStringList lines;
    if (!e->fileName().isEmpty()) {
        const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(e->fileName()));
        const auto bytes = systemName(path);
        struct stat st = {};
        if (bytes && ::stat(bytes->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            lines << QStringLiteral("Folder: %1").arg(QDir::toNativeSeparators(path));
        } else {
            const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
            lines << QStringLiteral("File: %1").arg(path.mid(cut + 1));
            lines << QStringLiteral("Folder: %1")
                         .arg(QDir::toNativeSeparators(cut > 0 ? path.left(cut) : QStringLiteral("/")));
        }
    }
    lines << QStringLiteral("(%1)").arg(QLatin1String(e->className()));
    return lines.join(QLatin1Char('\n'));
}

// The reports, one box at a time: later ones wait, and one that says again
// what is shown or waiting is folded into it. The box stays over the screen
// in front: it is transient for it and raised again whenever a screen shows.
class ReportQueue : public QObject {
public:
    ReportQueue() { qApp->installEventFilter(this); }
    ~ReportQueue() override { delete box_.data(); }

    void add(const QString& title, const std::exception& error, bool fatal)
    {
        auto* e = dynamic_cast<const Exception*>(&error);
        Report r{title.isEmpty() ? QStringLiteral("Tavrin") : title, e ? e->message() : QString::fromUtf8(error.what()),
                 reportDetail(error), fatal};
        if (shown_ && shown_->same(r)) {
            shown_->fatal |= r.fatal;
            return;
        }
        for (auto& waiting : waiting_)
            if (waiting.same(r)) {
                waiting.fatal |= r.fatal;
                return;
            }
        const QString file = e ? e->fileName() : QString();
        std::string named;
        if (!file.isEmpty())
            named = " (" + systemName(file).value_or(terminalText(file)) + ")";
        std::fprintf(stderr, "Tavrin: %s%s\n", terminalText(describeError(error)).c_str(), named.c_str());
        std::fflush(stderr);
        waiting_.push_back(std::move(r));
        showNext();
    }

    bool idle() const { return !box_ && waiting_.empty(); }

protected:
    bool eventFilter(QObject* o, QEvent* event) override
    {
        // A screen's own activation comes once its window maps, after the
        // box has taken the focus: without a window manager nothing gives
        // the focus back, and Return or Escape went to the screen.
        if (event->type() == QEvent::WindowActivate && o == activating_ && o->isWidgetType()) {
            activating_ = nullptr;
            if (box_)
                QTimer::singleShot(0, this, [this] {
                    if (box_)
                        box_->activateWindow();
                });
        }
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && qobject_cast<TForm*>(o)) {
            if (event->type() == QEvent::Show) {
                front_ = static_cast<TForm*>(o);
                activating_ = front_;
            }
            // After the screen's own raise, which follows its show.
            if (box_ && !restackQueued_) {
                restackQueued_ = true;
                QTimer::singleShot(0, this, [this] {
                    restackQueued_ = false;
                    placeBox();
                });
            }
        }
        return false;
    }

private:
    struct Report {
        QString title;
        QString text;
        QString detail;
        bool fatal;
        bool same(const Report& o) const { return text == o.text && detail == o.detail; }
    };

    TForm* frontForm() const
    {
        if (front_ && front_->isVisible())
            return front_;
        if (!Application)
            return nullptr;
        const auto& forms = Application->forms();
        for (auto it = forms.rbegin(); it != forms.rend(); ++it)
            if ((*it)->isVisible())
                return it->get();
        return nullptr;
    }

    void showNext()
    {
        if (box_ || waiting_.empty())
            return;
        shown_ = std::move(waiting_.front());
        waiting_.pop_front();
        auto* box = new QMessageBox(QMessageBox::Critical, shown_->title, shown_->text, QMessageBox::Ok);
        box->setInformativeText(shown_->detail);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Not modal: the event that failed returns at once and the program goes on.
        box->setWindowModality(Qt::NonModal);
        box_ = box;
        connect(box, &QMessageBox::finished, this, [this] {
            const bool fatal = shown_ && shown_->fatal;
            shown_.reset();
            box_ = nullptr;
            if (fatal && Application) {
                Application->endWith(1);
                return;
            }
            QTimer::singleShot(0, this, [this] { showNext(); });
        });
        placeBox();
    }

    void placeBox()
    {
        if (!box_)
            return;
        box_->winId();
        QWindow* window = box_->windowHandle();
        TForm* form = frontForm();
        QWindow* parent = form ? form->windowHandle() : nullptr;
        if (window && window->transientParent() != parent) {
            // The window manager reads the transient parent when the window maps.
            if (box_->isVisible())
                box_->hide();
            window->setTransientParent(parent);
        }
        box_->show();
        box_->raise();
        box_->activateWindow();
    }

    std::deque<Report> waiting_;
    std::optional<Report> shown_;
    QPointer<QMessageBox> box_;
    QPointer<TForm> front_;
    // The screen last shown, until it has been activated.
    QPointer<TForm> activating_;
    bool restackQueued_ = false;
};

void installSignalHandling()
{
    if (g_sessionPipe[0] >= 0)
        return;
    if (::pipe2(g_sessionPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction old = {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN)
            continue;
        struct sigaction sa = {};
        sa.sa_handler = onSessionEnd;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(sig, &sa, nullptr);
    }
}

std::string displayProblem(std::string_view programPath)
{
    // Only the X platform needs a server; another one named by the user
    // (offscreen, wayland) is the user's affair.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return {};
    const QByteArray display = qgetenv("DISPLAY");
    std::string why;
    if (display.isEmpty()) {
        why = "no X display (DISPLAY is not set)";
    } else {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const bool failed = xcb_connection_has_error(c) != 0;
        xcb_disconnect(c);
        if (!failed)
            return {};
        why = "no X display (cannot connect to DISPLAY=" + display.toStdString() + ")";
    }
    // The program's name in its own bytes, quoted for the shell, so that the
    // command runs as it is pasted whatever the folder is called.
    std::string quoted = "'";
    for (char ch : programPath)
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    quoted += '\'';
    return "Tavrin: " + why
           + "; to run it without one, start it in a virtual X server: "
             "xvfb-run -a -s '-screen 0 1280x1024x24' "
           + quoted;
}

QString describeError(const std::exception& error)
{
    if (auto* e = dynamic_cast<const Exception*>(&error))
        return QStringLiteral("%1: %2").arg(QLatin1String(e->className()), e->message());
    return QString::fromUtf8(error.what());
}

TApplication::TApplication(const char* programName, Platform& platform, media::System* media)
    : platform_(platform), media_(media ? media : &media::gstreamerSystem())
{
    if (Application)
        throw EInvalidOperation(QStringLiteral("The application object exists already"));
    for (auto& e : platform_.engines)
        if (e.beforeApplication)
            e.beforeApplication();
    g_argv[0] = const_cast<char*>(programName);
    // The web engine's start-up dump and the like are info, not news for a
    // user's terminal; warnings and errors still come. QT_LOGGING_RULES
    // overrides this for whoever wants them.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    qt_ = std::make_unique<LoopApplication>(g_argc, g_argv);
    qt_->setQuitOnLastWindowClosed(false);
    Application = this;
    reports_ = std::make_unique<ReportQueue>();
    installSessionEndHandler();
}

TApplication::~TApplication()
{
    DestroyForms();
    stopEngines();
    reports_.reset();
    Application = nullptr;
    qt_.reset();
}

void TApplication::Initialize()
{
    if (enginesStarted_)
        return;
    enginesStarted_ = true;
    for (auto& e : platform_.engines)
        if (e.start)
            e.start();
}

void TApplication::stopEngines()
{
    if (!enginesStarted_)
        return;
    enginesStarted_ = false;
    for (auto it = platform_.engines.rbegin(); it != platform_.engines.rend(); ++it)
        if (it->stop)
            it->stop();
}

void TApplication::setTitle(const QString& title)
{
    title_ = title;
    qt_->setApplicationDisplayName(title);
    for (auto& f : forms_)
        if (f)
            f->setWindowTitle(title);
}

QByteArray TApplication::ExeName() const
{
    return QByteArray::fromStdString(tavrin::content::executableName());
}

void TApplication::constructForm(TForm* form)
{
    form->setWindowTitle(title_);
    form->construct();
}

void TApplication::adoptForm(std::unique_ptr<TForm> form)
{
    if (!mainForm_)
        mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

bool TApplication::releaseForm(TForm* form)
{
    const auto it = std::find_if(forms_.begin(), forms_.end(), [form](const auto& f) { return f.get() == form; });
    if (it == forms_.end())
        return false;
    // Out of the list first: its destructor looks there.
    std::unique_ptr<TForm> owned = std::move(*it);
    forms_.erase(it);
    owned.reset();
    return true;
}

void TApplication::formDestroyed(TForm* form)
{
    // A screen deleted by other hands is no longer ours to delete.
    for (auto& f : forms_)
        if (f.get() == form)
            (void)f.release();
    std::erase(forms_, nullptr);
    if (mainForm_ == form)
        mainForm_ = nullptr;
}

void TApplication::Terminate()
{
    emit terminateRequested();
    if (terminated_)
        return;
    terminated_ = true;
    // Queued, so the handler that asked runs to its end first.
    QMetaObject::invokeMethod(
        qt_.get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TApplication::installSessionEndHandler()
{
    installSignalHandling();
    if (g_sessionPipe[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(g_sessionPipe[0], QSocketNotifier::Read, qt_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, qt_.get(), [this] {
        if (takeSessionEnd())
            Terminate();
    });
    // The session manager's quit (e.g. at log-off) ends the loop the same way.
    QObject::connect(qt_.get(), &QGuiApplication::commitDataRequest, qt_.get(), [this](QSessionManager&) { Terminate(); });
}

void TApplication::Run()
{
    // A signal during the start-up ends the program before any screen shows.
    if (takeSessionEnd())
        Terminate();
    if (mainForm_ && !terminated_)
        dispatch(mainForm_, [&] { mainForm_->Show(); });
    if (!terminated_)
        qt_->exec();
    else
        QCoreApplication::processEvents();
    DestroyForms();
    stopEngines();
}

void TApplication::DestroyForms()
{
    // Hide all first, so nothing is seen of the screens coming down one by one.
    for (auto& f : forms_)
        f->hide();
    while (!forms_.empty()) {
        std::unique_ptr<TForm> f = std::move(forms_.back());
        forms_.pop_back();
        f.reset();
    }
    mainForm_ = nullptr;
}

void TApplication::HandleException(TObject* sender, const std::exception& error)
{
    if (onException_) {
        onException_(sender, error);
        return;
    }
    reports_->add(title_, error, false);
}

void TApplication::HandleFatal(const std::exception& error)
{
    if (onException_) {
        onException_(nullptr, error);
        return;
    }
    reports_->add(title_, error, false);
    // Every report, this one last, has been seen before the program ends.
    while (!reports_->idle() && !terminated_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TApplication::Fail(const std::exception& error)
{
    if (onException_) {
        onException_(nullptr, error);
        endWith(1);
        return;
    }
    reports_->add(title_, error, true);
}

void TApplication::endWith(int exitCode)
{
    exitCode_ = exitCode;
    Terminate();
}

}  // namespace tv
