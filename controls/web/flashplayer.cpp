#include "controls/web/flashplayer.h"

#include "controls/hostedcontrols.h"
#include "controls/web/engine.h"
#include "controls/web/playerurls.h"
#include "controls/web/viewframes.h"
#include "controls/web/webcontrols.h"
#include "platform/application.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QEvent>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>

Q_LOGGING_CATEGORY(lcFlash, "tavrin.web.flash", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFlashJs, "tavrin.web.flash.js", QtWarningMsg)

namespace tavrin::web {

namespace {

// Keeps the page on our host page and Ruffle's console out of the terminal.
// A movie's getURL to anywhere else goes nowhere (javascript: URLs are
// refused by the page's own content policy).
class HostPage : public QuietPage {
public:
    explicit HostPage(QWebEngineProfile* profile) : QuietPage(profile, lcFlashJs, ConsoleErrors::Warning) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        if (isMainFrame && url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == hostPageUrl())
            return true;
        qCDebug(lcFlash) << "refused a navigation to" << url;
        return false;
    }
};

QString lowered(const QMap<QString, QString>& state, const char* key, const char* fallback)
{
    for (auto it = state.begin(); it != state.end(); ++it)
        if (it.key().compare(QLatin1String(key), Qt::CaseInsensitive) == 0 && !it.value().trimmed().isEmpty())
            return it.value().trimmed().toLower();
    return QString::fromLatin1(fallback);
}

// The stored ActiveX values as Ruffle's load options.
QJsonObject optionsFromState(const QMap<QString, QString>& state)
{
    static const QMap<QString, QString> scales = {{QStringLiteral("showall"), QStringLiteral("showAll")},
                                                  {QStringLiteral("noborder"), QStringLiteral("noBorder")},
                                                  {QStringLiteral("exactfit"), QStringLiteral("exactFit")},
                                                  {QStringLiteral("noscale"), QStringLiteral("noScale")}};
    static const QMap<QString, QString> qualities = {
        {QStringLiteral("low"), QStringLiteral("low")},       {QStringLiteral("autolow"), QStringLiteral("low")},
        {QStringLiteral("medium"), QStringLiteral("medium")}, {QStringLiteral("high"), QStringLiteral("high")},
        {QStringLiteral("autohigh"), QStringLiteral("high")}, {QStringLiteral("best"), QStringLiteral("best")}};
    static const QStringList wmodes = {QStringLiteral("window"), QStringLiteral("opaque"), QStringLiteral("transparent"),
                                       QStringLiteral("direct"), QStringLiteral("gpu")};
    const QString wmode = lowered(state, "WMode", "window");
    const QString menu = lowered(state, "Menu", "true");
    return QJsonObject{
        {QStringLiteral("autoplay"), QStringLiteral("on")},
        {QStringLiteral("unmuteOverlay"), QStringLiteral("hidden")},
        {QStringLiteral("splashScreen"), false},
        {QStringLiteral("quality"), qualities.value(lowered(state, "Quality", "high"), QStringLiteral("high"))},
        {QStringLiteral("scale"), scales.value(lowered(state, "Scale", "showall"), QStringLiteral("showAll"))},
        {QStringLiteral("wmode"), wmodes.contains(wmode) ? wmode : QStringLiteral("window")},
        // FSCommands reach a handler only with both of these.
        {QStringLiteral("allowScriptAccess"), true},
        {QStringLiteral("allowNetworking"), QStringLiteral("all")},
        // Flash's showAll shows the stage colour around the movie, no bars.
        {QStringLiteral("letterbox"), QStringLiteral("off")},
        {QStringLiteral("contextMenu"), menu == QLatin1String("false") || menu == QLatin1String("0")
                                            ? QStringLiteral("off")
                                            : QStringLiteral("rightClickOnly")},
        {QStringLiteral("logLevel"), QStringLiteral("error")},
        {QStringLiteral("upgradeToHttps"), false},
        {QStringLiteral("warnOnUnsupportedContent"), false},
        {QStringLiteral("showSwfDownload"), false},
    };
}

}  // namespace

PlayerBridge::PlayerBridge(FlashPlayerObject* owner) : QObject(nullptr), owner_(owner) {}

void PlayerBridge::hostReady()
{
    owner_->onHostReady();
}

void PlayerBridge::playerWarm()
{
    owner_->onWarm();
}

void PlayerBridge::moviePresented(int generation, const QVariantList& samples)
{
    owner_->onPresented(generation, samples);
}

void PlayerBridge::fsCommand(int generation, const QString& command, const QString& args)
{
    owner_->onFSCommand(generation, command, args);
}

void PlayerBridge::failed(int generation, const QString& reason)
{
    owner_->onFailed(generation, reason);
}

FlashPlayerObject::FlashPlayerObject(QWidget* parent)
    : WebViewObject(new QWebEngineView(parent), std::make_unique<HostPage>(playerProfile()), lcFlash, "player's"),
      options_(optionsFromState({}))
{
    page_->setBackgroundColor(Qt::white);
    bridge_ = new PlayerBridge(this);
    bridge_->setParent(page_.get());
    auto* channel = new QWebChannel(page_.get());
    channel->registerObject(QStringLiteral("bridge"), bridge_);
    page_->setWebChannel(channel);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    // A hidden view loses its picture; the page draws again once shown.
    view_->installEventFilter(this);
    frames_ = new ViewFrames(view_);
    connect(frames_, &ViewFrames::rendered, this, &FlashPlayerObject::onViewRendered);
    // A navigation the page refuses ends as a failed load too; only the host
    // page's own failure counts.
    connect(page_.get(), &QWebEnginePage::loadingChanged, this, [](const QWebEngineLoadingInfo& load) {
        if (load.status() == QWebEngineLoadingInfo::LoadFailedStatus
            && load.url().adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == hostPageUrl())
            qCWarning(lcFlash) << "the host page did not load";
    });
    readyTimer_ = new QTimer(this);
    readyTimer_->setSingleShot(true);
    readyTimer_->setInterval(kHostReadyTimeoutMs);
    connect(readyTimer_, &QTimer::timeout, this, [] {
        tv::Application->HandleException(
            nullptr,
            tv::EOleException(
                QStringLiteral("The Flash control's page did not come up within %1 seconds").arg(kHostReadyTimeoutMs / 1000),
                displayPath(ruffleDirectory())));
    });
    // At once, so that Ruffle is up before the first movie is put.
    loadHost();
}

void FlashPlayerObject::loadHost()
{
    ready_ = false;
    warm_ = false;
    moviesOnPage_ = 0;
    if (tv::Application)
        readyTimer_->start();
    page_->load(hostPageUrl());
}

void FlashPlayerObject::loadState(const QMap<QString, QString>& state)
{
    options_ = optionsFromState(state);
}

void FlashPlayerObject::putProperty(int dispid, const QVariant& value)
{
    if (dispid != tavrin::dispid::Movie)
        throw tv::EOleException(QStringLiteral("The Flash control has no property %1 to set").arg(dispid));
    if (!value.canConvert<QString>())
        throw tv::EOleException(QStringLiteral("The Flash control's Movie takes a string"));
    setMovie(value.toString());
}

QVariant FlashPlayerObject::invoke(int dispid, const QVariantList&)
{
    throw tv::EOleException(QStringLiteral("The Flash control has no method %1").arg(dispid));
}

void FlashPlayerObject::setMovie(const QString& path)
{
    movieProblem_.clear();
    movieReported_ = false;
    if (path.isEmpty()) {
        movie_ = QUrl();
        movieBase_ = QUrl();
        moviePath_.clear();
    } else {
        const QByteArray local = localPathForControl(path);
        movie_ = localFileUrl(local);
        movieBase_ = localFileUrl(local.left(local.lastIndexOf('/')), true);
        moviePath_ = displayPath(local);
        // What Ruffle would only show as its own error page.
        const auto head = fileHead(local, 3);
        if (!isFile(local))
            movieProblem_ = QStringLiteral("The movie was not found.");
        else if (!head)
            movieProblem_ = QStringLiteral("The movie can't be read.");
        else if (*head != "FWS" && *head != "CWS" && *head != "ZWS")
            movieProblem_ = QStringLiteral("The file is not a Flash movie.");
        if (!movieProblem_.isEmpty())
            reportMovie(movieProblem_);
    }
    // Commands still on their way from the movie replaced are dropped.
    generation_ = nextGeneration_++;
    qCDebug(lcFlash) << "load" << generation_ << "of" << moviePath_ << (view_->isVisible() ? "shown" : "hidden");
    contentChanged();
    if (ready_ && moviesOnPage_ >= kMoviesPerHostPage) {
        // The movie goes to the fresh page once it is ready.
        emit recycling();
        loadHost();
        return;
    }
    if (ready_)
        sendMovie();
}

void FlashPlayerObject::sendMovie()
{
    const auto quoted = [](const QString& text) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    };
    if (!movieProblem_.isEmpty()) {
        page_->runJavaScript(QStringLiteral("tavrinMessage(%1, %2);")
                                 .arg(QString::number(generation_), quoted(movieProblem_ + QLatin1Char('\n') + moviePath_)));
        return;
    }
    ++moviesOnPage_;
    QJsonObject options = options_;
    if (movie_.isValid()) {
        options.insert(QStringLiteral("url"), movie_.toString(QUrl::FullyEncoded));
        options.insert(QStringLiteral("base"), movieBase_.toString(QUrl::FullyEncoded));
    }
    // One arg() call: a chained one would read the "%3F" of an address as its own.
    const QString script = QStringLiteral("tavrinLoad(%1, %2, %3);")
                               .arg(QString::number(generation_),
                                    QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact)),
                                    quoted(QStringLiteral("The movie cannot be played.\n") + moviePath_));
    page_->runJavaScript(script);
}

void FlashPlayerObject::onHostReady()
{
    readyTimer_->stop();
    ready_ = true;
    if (generation_ != 0)
        sendMovie();
    emit ready();
}

void FlashPlayerObject::onFailed(int generation, const QString& reason)
{
    qCDebug(lcFlash) << "load" << generation << "failed:" << reason;
    if (generation < 0) {
        // Without a working Ruffle no movie can ever play: the program can't go on.
        readyTimer_->stop();
        if (ruffleFailed_ || !tv::Application)
            return;
        ruffleFailed_ = true;
        // The page names Ruffle's file by its address when it knows it.
        QString file = displayPath(ruffleDirectory());
        const QString prefix = hostPageUrl().resolved(QUrl(QStringLiteral("ruffle/"))).toString();
        if (const auto at = reason.indexOf(prefix); at >= 0) {
            const QString rest = reason.mid(at + prefix.size());
            const auto end = rest.indexOf(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")));
            file += QLatin1Char('/') + rest.left(end);
        }
        // A garbage script's error quotes it at any length.
        const QString shown = reason.size() > 200 ? reason.left(200) + QChar(0x2026) : reason;
        tv::Application->Fail(tv::EOleSysError(
            QStringLiteral("The Flash control cannot be made: Ruffle's files beside the program don't work (%1)").arg(shown),
            file));
        return;
    }
    if (generation == generation_ && !ruffleFailed_)
        reportMovie(QStringLiteral("The movie cannot be played."));
}

void FlashPlayerObject::reportMovie(const QString& what)
{
    // Once per put: a reload of the page or of its process doesn't say it again.
    if (movieReported_ || !tv::Application)
        return;
    movieReported_ = true;
    tv::Application->HandleException(nullptr, tv::EOleException(what, moviePath_));
}

void FlashPlayerObject::onWarm()
{
    warm_ = true;
    emit warm();
}

bool FlashPlayerObject::contentShown() const
{
    return generation_ == 0 || presented_ == generation_;
}

void FlashPlayerObject::onPresented(int generation, const QVariantList& samples)
{
    if (!view_ || !view_->isVisible() || generation != generation_ || presented_ == generation)
        return;
    // A movie shown again is counted from the show.
    if (presenting_ == generation && rendersNeeded_ == 1)
        return;
    // Drawn in the page: on the display once the view's scene shows it. The
    // scene's first renders after a new movie, or after a view's first
    // show, may still show what the view had before (its background colour,
    // or the movie before), so the scene is read back where the page knows
    // its pixels until they are there. Without such points, five renders
    // (after three the view still showed its background colour now and
    // then); the view renders at the movie's frame rate.
    presenting_ = generation;
    rendersBefore_ = frames_->count();
    rendersNeeded_ = 5;
    std::vector<QPoint> points;
    samples_.clear();
    for (const QVariant& sample : samples) {
        const QVariantList v = sample.toList();
        if (v.size() != 5)
            continue;
        points.emplace_back(v[0].toInt(), v[1].toInt());
        samples_.emplace_back(v[2].toInt(), v[3].toInt(), v[4].toInt());
    }
    frames_->readBack(std::move(points));
    qCDebug(lcFlash) << "load" << generation << "drawn in the page";
}

bool FlashPlayerObject::viewShowsSamples() const
{
    const std::vector<QColor>& seen = frames_->seen();
    if (samples_.empty() || seen.size() != samples_.size())
        return false;
    const auto near = [](int a, int b) { return std::abs(a - b) <= 8; };
    for (size_t i = 0; i < seen.size(); ++i)
        if (!near(seen[i].red(), samples_[i].red()) || !near(seen[i].green(), samples_[i].green())
            || !near(seen[i].blue(), samples_[i].blue()))
            return false;
    return true;
}

void FlashPlayerObject::onViewRendered()
{
    if (presenting_ == 0 || presenting_ != generation_)
        return;
    if (lcFlash().isDebugEnabled() && !frames_->seen().empty() && !samples_.empty())
        qCDebug(lcFlash) << "render" << frames_->count() - rendersBefore_ << "seen" << frames_->seen().front() << "want"
                         << samples_.front() << viewShowsSamples();
    if (!viewShowsSamples() && frames_->count() < rendersBefore_ + rendersNeeded_)
        return;
    frames_->readBack({});
    samples_.clear();
    presented_ = drawnBefore_ = std::exchange(presenting_, 0);
    qCDebug(lcFlash) << "load" << presented_ << "on the display after" << frames_->count() - rendersBefore_ << "renders";
    contentChanged();
}

bool FlashPlayerObject::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && (event->type() == QEvent::Hide || event->type() == QEvent::Show)) {
        presented_ = presenting_ = 0;
        frames_->readBack({});
        samples_.clear();
        // A movie drawn before and shown again: the view's first render
        // after the show brings its picture back, no need to wait for the
        // page to draw anew.
        if (event->type() == QEvent::Show && generation_ != 0 && generation_ == drawnBefore_) {
            presenting_ = generation_;
            rendersBefore_ = frames_->count();
            rendersNeeded_ = 1;
        }
        contentChanged();
    }
    return false;
}

void FlashPlayerObject::onFSCommand(int generation, const QString& command, const QString& args)
{
    qCDebug(lcFlash) << "FSCommand" << command << args << (generation == generation_ ? "" : "(dropped)");
    if (generation != generation_)
        return;
    pageAlive();
    commands_.push_back({generation, command, args});
    drainCommands();
}

void FlashPlayerObject::drainCommands()
{
    // A handler that spins an event loop must not see later commands before
    // it returns: they wait in the queue and keep their order.
    if (delivering_)
        return;
    delivering_ = true;
    const std::weak_ptr<bool> alive = alive_;
    while (!commands_.empty()) {
        const Command next = std::move(commands_.front());
        commands_.pop_front();
        if (next.generation != generation_)
            continue;
        try {
            fireEvent(tavrin::dispid::FSCommand, {next.command, next.args});
        } catch (const std::exception& e) {
            qCWarning(lcFlash) << "an FSCommand handler let an error out:" << e.what();
        } catch (...) {
            qCWarning(lcFlash) << "an FSCommand handler let an error out";
        }
        if (alive.expired())
            return;
    }
    delivering_ = false;
}

void FlashPlayerObject::renderProcessEnded()
{
    ready_ = false;
    warm_ = false;
}

void FlashPlayerObject::reloadAfterEnd()
{
    // The movie starts again from its beginning under a new generation.
    if (generation_ != 0)
        generation_ = nextGeneration_++;
    contentChanged();
    loadHost();
}

}  // namespace tavrin::web
