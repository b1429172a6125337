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
#include <QWebEngineProfile>
#include <QWebEngineSettings>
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
    // Chromium logs every failed GPU probe of a software-rendered display;
    // a user's terminal is no place for that.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--log-level=3");
}

void stopEngine()
{
    // After the last control: no page is left on either profile.
    delete engine().player.data();
    delete engine().browser.data();
}

void commonSettings(QWebEngineProfile* profile)
{
    // Sound without a click; it also spares Ruffle's 200 ms wait per movie.
    profile->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
}

}  // namespace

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
        auto* profile = new QWebEngineProfile();
        commonSettings(profile);
        profile->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        profile->installUrlSchemeHandler(kScheme, new SchemeHandler(contentRootFolder(), ruffleDirectory(), profile));
        engine().player = profile;
    }
    return engine().player;
}

QWebEngineProfile* browserProfile()
{
    if (!engine().browser) {
        auto* profile = new QWebEngineProfile();
        commonSettings(profile);
        engine().browser = profile;
    }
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
