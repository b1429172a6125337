#include "controls/web/webcontrols.h"

#include "content/contentpath.h"
#include "controls/hostedcontrols.h"
#include "controls/web/engine.h"
#include "controls/web/flashplayer.h"
#include "controls/web/playerurls.h"
#include "controls/web/schemehandler.h"
#include "controls/web/webbrowser.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlScheme>

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcEngine, "tavrin.web", QtWarningMsg)

static void initHostResources()
{
    Q_INIT_RESOURCE(host);
}

namespace tavrin::web {

namespace {

struct EngineState {
    // Made on first use, ended with the engine, after the last page on them.
    std::unique_ptr<QWebEngineProfile> player;
    std::unique_ptr<QWebEngineProfile> browser;
    QByteArray ruffleDir;
};

EngineState& engine()
{
    static EngineState state;
    return state;
}

void registerScheme()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    // CorsEnabled lets the host page's XMLHttpRequest (our fetch) reach it.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void beforeApplication()
{
    registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Chromium's sandbox can't run as root; users are not root.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", chromiumFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
    // The render processes inherit this (they are started later); glibc's
    // defaults give each raster and compositor thread an arena of its own
    // (64 MiB reserved, filled and never given back: -25 MiB of the shared
    // render process against two arenas) and keep freed canvas buffers in
    // them. The player's own heap is set with mallopt() at its start.
    if (!qEnvironmentVariableIsSet("GLIBC_TUNABLES"))
        qputenv("GLIBC_TUNABLES", "glibc.malloc.arena_max=1:glibc.malloc.mmap_threshold=262144");
    // Fewer arenas for the in-process GPU and network threads too; two, as
    // the user-interface thread must not wait on them.
    mallopt(M_ARENA_MAX, 2);
}

void stopEngine()
{
    // After the last control: no page is left on either profile.
    engine().player.reset();
    engine().browser.reset();
}

// The Flash control is Ruffle: without its files beside the program the
// control can't be made, and its screen can't be created.
void checkRuffleFiles()
{
    const QByteArray folder = ruffleDirectory();
    const auto missing = [](const QString& what, const QByteArray& file) {
        return tv::EOleSysError(QStringLiteral("The Flash control cannot be made: %1").arg(what), displayPath(file));
    };
    struct stat st = {};
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw missing(QStringLiteral("Ruffle's folder is missing"), folder);
    const auto script = fileHead(folder + "/ruffle.js", 1);
    if (!script || script->isEmpty())
        throw missing(QStringLiteral("Ruffle's ruffle.js is missing"), folder + "/ruffle.js");
    QByteArrayList chunks, wasm;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name.startsWith("core.ruffle.") && name.endsWith(".js"))
                chunks << name;
            else if (name.endsWith(".wasm"))
                wasm << name;
        }
        ::closedir(dir);
    }
    if (chunks.isEmpty())
        throw missing(QStringLiteral("Ruffle's core.ruffle.*.js is missing"), folder);
    if (wasm.isEmpty())
        throw missing(QStringLiteral("Ruffle's .wasm file is missing"), folder);
    for (const QByteArray& name : wasm)
        if (fileHead(folder + '/' + name, 4) != QByteArray("\0asm", 4))
            throw missing(QStringLiteral("Ruffle's %1 is not WebAssembly").arg(QString::fromLatin1(name)),
                          folder + '/' + name);
}

// Only our scheme gets out of a page: http, WebSocket, file and every other
// scheme are refused before anything is sent or read. Data and blob URLs
// carry their content in themselves (the browser's own message page is one).
class OurSchemeOnly : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if ((url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kHost))
            || url.scheme() == QLatin1String("data") || url.scheme() == QLatin1String("blob"))
            return;
        qCDebug(lcEngine) << "refused a request for" << url;
        info.block(true);
    }
};

// A profile without a storage name is off the record: cookies and storage
// stay in memory and nothing of the pages is written to disk.
std::unique_ptr<QWebEngineProfile> newProfile(SchemeHandler* handler)
{
    auto profile = std::make_unique<QWebEngineProfile>();
    // Our scheme only: a memory cache would hold copies of what is on the
    // disk beside us.
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    profile->setUrlRequestInterceptor(new OurSchemeOnly(profile.get()));
    handler->setParent(profile.get());
    profile->installUrlSchemeHandler(kScheme, handler);
    QObject::connect(profile.get(), &QWebEngineProfile::downloadRequested, profile.get(),
                     [](QWebEngineDownloadRequest* download) {
                         qCDebug(lcEngine) << "refused a download of" << download->url();
                         download->cancel();
                     });
    QWebEngineSettings* settings = profile->settings();
    // Sound without a click; it also spares Ruffle's 200 ms wait per movie.
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    return profile;
}

}  // namespace

void QuietPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                         const QString& source)
{
    if (errors_ == ConsoleErrors::Debug) {
        qCDebug(log_).noquote() << message << source << line;
        return;
    }
    // The engine's "Refused to ..." and "Not allowed to ..." are what our
    // checks stopped.
    const bool refusal = message.startsWith(QLatin1String("Refused to "))
                         || message.startsWith(QLatin1String("Not allowed to "));
    if (level == ErrorMessageLevel && !refusal)
        qCWarning(log_).noquote() << message << source << line;
    else
        qCDebug(log_).noquote() << message;
}

void QuietPage::javaScriptAlert(const QUrl&, const QString& message)
{
    qCDebug(log_).noquote() << "alert:" << message;
}

bool QuietPage::javaScriptConfirm(const QUrl&, const QString& message)
{
    qCDebug(log_).noquote() << "confirm:" << message;
    // The engine asks this, in its own words, when a page's beforeunload
    // handler would keep it: the program's navigation goes on.
    static const QString leaving = QCoreApplication::translate(
        "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
    return message == leaving;
}

bool QuietPage::javaScriptPrompt(const QUrl&, const QString& message, const QString&, QString*)
{
    qCDebug(log_).noquote() << "prompt:" << message;
    return false;
}

int RecoveryBackoff::next()
{
    if (sinceReload_.isValid() && sinceReload_.elapsed() < 5000)
        delayMs_ = qBound(250, delayMs_ * 2, 10000);
    else
        delayMs_ = 0;
    return delayMs_;
}

QString displayPath(const QByteArray& local)
{
    return QString::fromStdU16String(content::widen(local.toStdString(), content::CodePage::threadCodePage()));
}

QByteArray localPathForControl(const QString& controlPath)
{
    try {
        return localPathOf(controlPath);
    } catch (const content::UnspellableFolder& e) {
        throw tv::EOleException(QString::fromUtf8(e.what()),
                                QString(controlPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    }
}

bool isFile(const QByteArray& local)
{
    struct stat st = {};
    return ::stat(local.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<QByteArray> fileHead(const QByteArray& local, int size)
{
    const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray head(size, '\0');
    const ssize_t n = ::read(fd, head.data(), size);
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    head.resize(n);
    return head;
}

QByteArray chromiumFlags(const QByteArray& given)
{
    // Chromium logs every failed GPU probe of a software-rendered display;
    // a user's terminal is no place for that.
    QByteArrayList flags{"--log-level=3",
                         // Both movie controls are on one profile and one
                         // origin: one render process serves the two.
                         "--process-per-site"};
    // Sized for three small pages rather than a browser's tabs: a smaller
    // young generation and heap growth, and Ruffle's wasm functions compiled
    // when first called (a movie calls a small part of them).
    QByteArray script = "--optimize-for-size,--max-semi-space-size=2,--wasm-lazy-compilation";
    QByteArrayList rest;
    for (const QByteArray& flag : given.split(' ')) {
        if (flag.isEmpty())
            continue;
        // Chromium keeps only the last --js-flags: the given ones join ours.
        if (flag.startsWith("--js-flags="))
            script += ',' + flag.mid(int(sizeof "--js-flags=") - 1);
        else
            rest << flag;  // after ours, so a given switch wins
    }
    // WebRTC sends its STUN, TURN and ICE packets past every request check.
    // It may use UDP only through a proxy, and the proxy, loopback included,
    // is one that refuses at once (the loopback's privileged port 1), so no
    // peer connection reaches any address. Last, so that no given switch
    // undoes it.
    const QByteArrayList confined{"--force-webrtc-ip-handling-policy=disable_non_proxied_udp",
                                  "--proxy-server=http://127.0.0.1:1", "--proxy-bypass-list=<-loopback>"};
    return (flags << "--js-flags=" + script << rest << confined).join(' ');
}

void setRuffleDirectory(const QString& directory)
{
    // A folder its caller got from Qt, so in Qt's own file-name encoding.
    engine().ruffleDir = QFile::encodeName(directory);
}

QByteArray ruffleDirectory()
{
    if (engine().ruffleDir.isEmpty())
        return cleanPath(contentRootFolder() + "/ruffle");
    return engine().ruffleDir;
}

QByteArray contentRootFolder()
{
    // The root's bytes as the system gave them; Qt's file-name decoding is
    // UTF-8 whatever the locale, and would lose a legacy code page's name.
    const std::string root = content::executableRoot(content::CodePage::threadCodePage());
    // Without a root the content paths are relative: read in the current folder.
    return root.empty() ? localPathOf(QString()) : cleanPath(QByteArray::fromStdString(root));
}

QWebEngineProfile* playerProfile()
{
    if (!engine().player) {
        engine().player = newProfile(
            new SchemeHandler(contentRootFolder(), ruffleDirectory(), SchemeHandler::Serves::HostPageAndCourse));
        engine().player->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    }
    return engine().player.get();
}

QWebEngineProfile* browserProfile()
{
    if (!engine().browser)
        engine().browser = newProfile(new SchemeHandler(contentRootFolder(), {}, SchemeHandler::Serves::CourseOnly));
    return engine().browser.get();
}

void installWebControls(tv::Platform& platform)
{
    initHostResources();
    if (QCoreApplication::instance()) {
        qCWarning(lcEngine) << "installWebControls() after the application object: set-up may come too late";
        beforeApplication();
    }
    platform.engines.push_back({"webengine", beforeApplication, {}, stopEngine});
    auto& registry = platform.controls;
    registry.registerClass(tavrin::clsid::ShockwaveFlash, [](QWidget* parent) -> std::unique_ptr<tv::OleObject> {
        checkRuffleFiles();
        return std::make_unique<FlashPlayerObject>(parent);
    });
    registry.registerClass(tavrin::clsid::WebBrowser, [](QWidget* parent) -> std::unique_ptr<tv::OleObject> {
        return std::make_unique<WebBrowserObject>(parent);
    });
}

}  // namespace tavrin::web
