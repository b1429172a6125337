#pragma once
// The peer: Debian's Chromium, headless, loading a plain page with the same
// ruffle.js and the same movie, both served over loopback by a small server
// in the bench (Ruffle refuses file:// pages). The page's FSCommand handler
// reports the movie's first frame back to the server.
#include "bench/memory.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTcpServer>

#include <functional>
#include <optional>

namespace tavrin::bench {

// Serves /peer.html, /ruffle/<file>, /image/flash/<movie>.swf and takes
// /report?movie=..&t=.. (t: the page's performance.now() at the marker).
class PeerServer : public QObject {
    Q_OBJECT
public:
    PeerServer(const QString& courseDir, const QString& ruffleDir);
    bool listen();
    quint16 port() const { return server_.serverPort(); }
    std::function<void(const QString& movie, double pageMs)> onReport;

private:
    void serve(class QTcpSocket* socket);
    QByteArray answer(const QByteArray& target);

    QTcpServer server_;
    QString courseDir_;
    QString ruffleDir_;
};

struct PeerRun {
    QString movie;
    double pageMs = -1;     // navigation start to the first-frame marker
    double processMs = -1;  // spawn to the report's arrival
    // The browser's process tree a settling pause after the first frame,
    // whole and by Chromium's process type ("browser" for the first).
    TreeMemory memory;
    QMap<QString, TreeMemory> byType;
};

// One cold process per run: a new profile, started, loaded, measured,
// stopped.
// Empty when the marker did not come within timeoutMs.
std::optional<PeerRun> runPeerOnce(PeerServer& server, const QString& chromium, const QString& movie, const QString& logFile,
                                   int timeoutMs = 30000);

QString chromiumVersion(const QString& chromium);

}  // namespace tavrin::bench
