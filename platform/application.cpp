#include "platform/application.h"

#include "content/contentpath.h"
#include "platform/forms.h"
#include "platform/media.h"

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tv {

TApplication* Application = nullptr;

namespace {

std::vector<Engine>& engines()
{
    static std::vector<Engine> list;
    return list;
}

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

int g_argc = 1;
char* g_argv[2] = {nullptr, nullptr};

}  // namespace

void registerEngine(Engine engine)
{
    engines().push_back(std::move(engine));
}

QString describeError(const std::exception& error)
{
    if (auto* e = dynamic_cast<const Exception*>(&error))
        return QStringLiteral("%1: %2").arg(QLatin1String(e->className()), e->message());
    return QString::fromUtf8(error.what());
}

TApplication::TApplication(const char* programName, media::System* media)
    : media_(media ? media : &media::gstreamerSystem())
{
    if (Application)
        throw EInvalidOperation(QStringLiteral("The application object exists already"));
    for (auto& e : engines())
        if (e.beforeApplication)
            e.beforeApplication();
    g_argv[0] = const_cast<char*>(programName);
    qt_ = std::make_unique<LoopApplication>(g_argc, g_argv);
    qt_->setQuitOnLastWindowClosed(false);
    Application = this;
}

TApplication::~TApplication()
{
    DestroyForms();
    stopEngines();
    Application = nullptr;
    qt_.reset();
}

void TApplication::Initialize()
{
    if (enginesStarted_)
        return;
    enginesStarted_ = true;
    for (auto& e : engines())
        if (e.start)
            e.start();
}

void TApplication::stopEngines()
{
    if (!enginesStarted_)
        return;
    enginesStarted_ = false;
    for (auto it = engines().rbegin(); it != engines().rend(); ++it)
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

void TApplication::discardForm(TForm* form)
{
    delete form;
}

void TApplication::adoptForm(TForm* form)
{
    forms_.append(form);
    if (!mainForm_)
        mainForm_ = form;
}

void TApplication::formDestroyed(TForm* form)
{
    forms_.removeAll(form);
    forms_.removeAll(nullptr);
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
    QMetaObject::invokeMethod(qt_.get(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TApplication::installSessionEndHandler()
{
    if (g_sessionPipe[0] >= 0)
        return;
    if (::pipe2(g_sessionPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_sessionPipe[0], QSocketNotifier::Read, qt_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, qt_.get(), [this] {
        char buf[16];
        while (::read(g_sessionPipe[0], buf, sizeof buf) > 0) {
        }
        Terminate();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSessionEnd;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // The session manager's quit (e.g. at log-off) ends the loop the same way.
    QObject::connect(qt_.get(), &QGuiApplication::commitDataRequest, qt_.get(), [this](QSessionManager&) {
        Terminate();
    });
}

void TApplication::Run()
{
    installSessionEndHandler();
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
        if (f)
            f->hide();
    while (!forms_.isEmpty()) {
        QPointer<TForm> f = forms_.takeLast();
        if (f) {
            if (mainForm_ == f)
                mainForm_ = nullptr;
            delete f.data();
        }
    }
    mainForm_ = nullptr;
}

namespace {

QMessageBox* errorBox(const QString& title, const std::exception& error)
{
    const QString text = describeError(error);
    std::fprintf(stderr, "Tavrin: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    auto* e = dynamic_cast<const Exception*>(&error);
    return new QMessageBox(QMessageBox::Critical, title.isEmpty() ? QStringLiteral("Tavrin") : title,
                           e ? e->message() : QString::fromUtf8(error.what()), QMessageBox::Ok);
}

}  // namespace

void TApplication::HandleException(TObject* sender, const std::exception& error)
{
    if (onException_) {
        onException_(sender, error);
        return;
    }
    QMessageBox* box = errorBox(title_, error);
    // Not modal: the event that failed returns at once and the program goes on.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void TApplication::HandleFatal(const std::exception& error)
{
    if (onException_) {
        onException_(nullptr, error);
        return;
    }
    std::unique_ptr<QMessageBox> box(errorBox(title_, error));
    box->exec();
}

}  // namespace tv
