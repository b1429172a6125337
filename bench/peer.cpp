/*
 * Measures how long a fresh headless Chromium takes to show a movie's first frame, and how much
 * memory its processes then use. A loopback HTTP server hands the browser the host page, the
 * Ruffle files and the movie; the page's script calls /report when the movie sends the marker
 * command. runPeerOnce() puts its own handler in the server's onReport, starts the browser and
 * spins an event loop that also serves the requests, so server and caller must share a thread. The
 * server must be listening before a run, since its port goes into the browser's address.
 */
#include "bench/peer.h"

#include "bench/clock.h"
#include "bench/markers.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <csignal>
#include <unistd.h>

namespace tavrin::bench {

namespace {

// The same load options the player's host page gives Ruffle for the
// screens' stored state (WMode=Window;Quality=High;Scale=ShowAll).
const char kPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>peer</title>
<style>html, body { margin: 0; background: #fff; } ruffle-player { display: block; width: 1024px; height: 768px; }</style>
<script src="/ruffle/ruffle.js"></script>
</head><body><script>
(function () {
  "use strict";
  const movie = new URLSearchParams(location.search).get("movie");
  const player = window.RufflePlayer.newest().createPlayer();
  player.ruffle().addFSCommandHandler((command, args) => {
    if (command === "@MARKER@")
      fetch("/report?movie=" + encodeURIComponent(String(args)) + "&t=" + performance.now());
    return true;
  });
  document.body.appendChild(player);
  player.ruffle().load({ url: "/image/flash/" + movie + ".swf", base: "/image/flash/",
    autoplay: "on", unmuteOverlay: "hidden", splashScreen: false, quality: "high", scale: "showAll",
    wmode: "window", allowScriptAccess: true, allowNetworking: "all", letterbox: "off",
    contextMenu: "rightClickOnly", logLevel: "error", upgradeToHttps: false,
    warnOnUnsupportedContent: false, showSwfDownload: false });
})();
</script></body></html>
)";

// The exact Content-Length lets the browser find the end of the body on a connection that stays
// open for the next request.
QByteArray response(int status, const QByteArray& type, const QByteArray& body)
{
    const QByteArray reason = status == 200 ? "OK" : status == 204 ? "No Content" : "Not Found";
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    if (!type.isEmpty())
        head += "Content-Type: " + type + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nCache-Control: no-store\r\n\r\n";
    return head + body;
}

QByteArray typeOf(const QString& name)
{
    if (name.endsWith(QLatin1String(".wasm")))
        return "application/wasm";
    if (name.endsWith(QLatin1String(".js")))
        return "text/javascript";
    if (name.endsWith(QLatin1String(".swf")))
        return "application/x-shockwave-flash";
    return "application/octet-stream";
}

// One plain file name: no folders, nothing hidden.
bool plainName(const QString& name)
{
    // Refusing a leading dot also rules out "..", and refusing slashes keeps the name inside the
    // folder it is appended to.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.startsWith(QLatin1Char('.'));
}

constexpr int kSettleMs = 2000;

// Pids are reused, so a listed one counts only while its command line still contains "chrom",
// which fits both chrome and chromium. A process that has ended but not been reaped has an empty
// command line and counts as gone.
bool stillThere(pid_t pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("chrom");
}

}  // namespace

PeerServer::PeerServer(const QString& courseDir, const QString& ruffleDir) : courseDir_(courseDir), ruffleDir_(ruffleDir)
{
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        // Takes the waiting connections until null comes back. The sockets belong to the server,
        // so without deleteLater closed ones would pile up until it is destroyed.
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool PeerServer::listen()
{
    // Port 0 lets the system pick a free port, which port() then gives.
    return server_.listen(QHostAddress::LocalHost, 0);
}

void PeerServer::serve(QTcpSocket* socket)
{
    // A request may arrive in pieces: what is left over from the last read waits in the socket's
    // "buffer" property and goes in front of the new bytes.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    // Requests without bodies, one after another on a kept connection.
    for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
        const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
        buffer.remove(0, end + 4);
        const QList<QByteArray> parts = line.split(' ');
        socket->write(parts.size() == 3 && parts[0] == "GET" ? answer(parts[1]) : response(404, {}, {}));
    }
    socket->setProperty("buffer", buffer);
}

QByteArray PeerServer::answer(const QByteArray& target)
{
    const QUrl url(QString::fromLatin1(target));
    const QString path = url.path();
    if (path == QLatin1String("/peer.html"))
        return response(200, "text/html", QByteArray(kPage).replace("@MARKER@", kMarkerCommand));
    if (path == QLatin1String("/report")) {
        const QUrlQuery query(url);
        if (onReport)
            onReport(query.queryItemValue(QStringLiteral("movie")), query.queryItemValue(QStringLiteral("t")).toDouble());
        return response(204, {}, {});
    }
    QString file;
    // The offsets are the prefix lengths: "/ruffle/" has 8 characters, "/image/flash/" has 13. A
    // path that fits neither leaves file empty and gets a 404.
    if (path.startsWith(QLatin1String("/ruffle/")) && plainName(path.mid(8)))
        file = ruffleDir_ + QLatin1Char('/') + path.mid(8);
    else if (path.startsWith(QLatin1String("/image/flash/")) && plainName(path.mid(13)))
        file = courseDir_ + QStringLiteral("/image/flash/") + path.mid(13);
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return response(404, {}, {});
    return response(200, typeOf(file), f.readAll());
}

std::optional<PeerRun> runPeerOnce(PeerServer& server, const QString& chromium, const QString& movie, const QString& logFile,
                                   int timeoutMs)
{
    QTemporaryDir profile;
    if (!profile.isValid())
        return std::nullopt;
    QStringList args{QStringLiteral("--headless"),
                     QStringLiteral("--disable-gpu"),
                     QStringLiteral("--no-first-run"),
                     QStringLiteral("--disable-background-networking"),
                     QStringLiteral("--disable-component-update"),
                     QStringLiteral("--disable-sync"),
                     QStringLiteral("--user-data-dir=") + profile.path()};
    // Chromium refuses to run as root with its sandbox on.
    if (::geteuid() == 0)
        args << QStringLiteral("--no-sandbox");
    args << QStringLiteral("http://127.0.0.1:%1/peer.html?movie=%2").arg(server.port()).arg(movie);

    PeerRun run;
    run.movie = movie;
    QEventLoop loop;
    QProcess browser;
    browser.setStandardOutputFile(logFile, QIODevice::Append);
    browser.setStandardErrorFile(logFile, QIODevice::Append);
    int64_t spawned = 0;
    server.onReport = [&](const QString& reported, double pageMs) {
        // Only the first report for this movie counts; processMs stays at -1 until then and
        // doubles as the flag.
        if (reported != movie || run.processMs >= 0)
            return;
        run.processMs = msBetween(spawned, monotonicNs());
        run.pageMs = pageMs;
        loop.quit();
    };
    // Three things end the wait: the report, the timeout or the browser exiting. In the last two
    // processMs is still negative and the run comes back empty.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(&browser, &QProcess::finished, &loop, &QEventLoop::quit);
    spawned = monotonicNs();
    browser.start(chromium, args);
    loop.exec();
    // The handler refers to this call's locals, so it must not outlive the call.
    server.onReport = nullptr;
    if (run.processMs >= 0 && browser.state() != QProcess::NotRunning) {
        // As the player's marks: the movie playing on, settled for a while.
        QEventLoop settle;
        QTimer::singleShot(kSettleMs, &settle, &QEventLoop::quit);
        settle.exec();
        const pid_t root = pid_t(browser.processId());
        run.memory = treeMemory(root);
        // Processes of the same type add up under one key: two renderers with a PSS of 30000 and
        // 40000 give 70000.
        for (pid_t pid : processTree(root)) {
            const std::string type = pid == root ? std::string("browser") : processType(pid);
            TreeMemory& sum = run.byType[QString::fromStdString(type.empty() ? "other" : type)];
            const TreeMemory m = processMemory(pid);
            sum.processes += m.processes;
            sum.pssKb += m.pssKb;
            sum.rssKb += m.rssKb;
            sum.anonKb += m.anonKb;
        }
    }

    // Its helpers end with it; any that is still there a moment later goes.
    const std::vector<pid_t> tree = browser.state() == QProcess::NotRunning ? std::vector<pid_t>{}
                                                                            : processTree(pid_t(browser.processId()));
    // The tree is listed before this, because the helpers cannot be found from the browser's pid
    // once it has gone.
    browser.terminate();
    if (!browser.waitForFinished(5000)) {
        browser.kill();
        browser.waitForFinished(5000);
    }
    // Waits at most 20 times 100 ms, so 2 seconds. Index 0 is skipped as the browser itself, which
    // was waited for above.
    for (int tries = 0; tries < 20; ++tries) {
        bool any = false;
        for (size_t i = 1; i < tree.size(); ++i)
            any = any || stillThere(tree[i]);
        if (!any)
            break;
        QThread::msleep(100);
    }
    for (size_t i = 1; i < tree.size(); ++i)
        if (stillThere(tree[i]))
            ::kill(tree[i], SIGKILL);
    if (run.processMs < 0)
        return std::nullopt;
    return run;
}

QString chromiumVersion(const QString& chromium)
{
    QProcess p;
    p.start(chromium, {QStringLiteral("--version")});
    // False both on a timeout and when the program cannot be started, so either gives "?".
    if (!p.waitForFinished(10000))
        return QStringLiteral("?");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace tavrin::bench
