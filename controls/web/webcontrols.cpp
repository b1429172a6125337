#include "controls/web/webcontrols.h"

#include "content/contentpath.h"
#include "controls/hostedcontrols.h"
#include "controls/web/engine.h"
#include "controls/web/flashplayer.h"
#include "controls/web/playerurls.h"
#include "controls/web/schemehandler.h"
#include "controls/web/webbrowser.h"
#include "platform/application.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlScheme>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcEngine, "tavrin.web", QtWarningMsg)

static void initHostResources()
{
    Q_INIT_RESOURCE(host);
}

namespace tavrin::web {

namespace {

struct EngineState {
    QPointer<QWebEngineProfile> player;
    QPointer<QWebEngineProfile> browser;
    QString ruffleDir;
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
    // Chromium logs every failed GPU probe of a software-rendered display;
    // a user's terminal is no place for that.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.isEmpty())
        flags = "--log-level=3";
    // WebRTC sends its STUN, TURN and ICE packets past every request check.
    // It may use UDP only through a proxy, and the proxy, loopback included,
    // is one that refuses at once (the loopback's privileged port 1), so no
    // peer connection reaches any address.
    flags += " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
             " --proxy-server=http://127.0.0.1:1 --proxy-bypass-list=<-loopback>";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

void stopEngine()
{
    // After the last control: no page is left on either profile.
    delete engine().player.data();
    delete engine().browser.data();
}

// Only our scheme gets out of a page: http, WebSocket, file and every other
// scheme are refused before anything is sent or read.
class OurSchemeOnly : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if (url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kHost))
            return;
        qCDebug(lcEngine) << "refused a request for" << url;
        info.block(true);
    }
};

// A profile without a storage name is off the record: cache, cookies and
// storage stay in memory and nothing of the pages is written to disk.
QWebEngineProfile* newProfile(SchemeHandler* handler)
{
    auto* profile = new QWebEngineProfile();
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    profile->setUrlRequestInterceptor(new OurSchemeOnly(profile));
    handler->setParent(profile);
    profile->installUrlSchemeHandler(kScheme, handler);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, [](QWebEngineDownloadRequest* download) {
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

void setRuffleDirectory(const QString& directory)
{
    engine().ruffleDir = directory;
}

QString ruffleDirectory()
{
    if (engine().ruffleDir.isEmpty())
        return QCoreApplication::applicationDirPath() + QStringLiteral("/ruffle");
    return engine().ruffleDir;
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

QString contentRootFolder()
{
    const std::string exe = content::executableName();
    const std::string root = content::contentRoot(exe, content::nameStyle(exe), content::CodePage::threadCodePage());
    const QString folder = QFile::decodeName(QByteArray::fromStdString(root));
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

QWebEngineProfile* playerProfile()
{
    if (!engine().player) {
        auto* profile = newProfile(
            new SchemeHandler(contentRootFolder(), ruffleDirectory(), SchemeHandler::Serves::HostPageAndCourse));
        profile->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        engine().player = profile;
    }
    return engine().player;
}

QWebEngineProfile* browserProfile()
{
    if (!engine().browser)
        engine().browser = newProfile(new SchemeHandler(contentRootFolder(), {}, SchemeHandler::Serves::CourseOnly));
    return engine().browser;
}

void installWebControls()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    initHostResources();
    if (QCoreApplication::instance()) {
        qCWarning(lcEngine) << "installWebControls() after the application object: set-up may come too late";
        beforeApplication();
    }
    tv::registerEngine({"webengine", beforeApplication, {}, stopEngine});
    auto& registry = tv::ControlRegistry::instance();
    registry.registerClass(tavrin::clsid::ShockwaveFlash, [](QWidget* parent) -> std::unique_ptr<tv::OleObject> {
        return std::make_unique<FlashPlayerObject>(parent);
    });
    registry.registerClass(tavrin::clsid::WebBrowser, [](QWidget* parent) -> std::unique_ptr<tv::OleObject> {
        return std::make_unique<WebBrowserObject>(parent);
    });
}

}  // namespace tavrin::web
