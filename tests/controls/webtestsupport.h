#pragma once
// What the tests of the real web controls share: the content root (the test
// executable's folder), paths as the program hands them over, fixture files
// written at test time, scripts run in a page, and main().
#include "controls/web/webcontrols.h"
#include "platform/application.h"
#include "platform/platform.h"
#include "tools/swf/swfwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

#include <functional>
#include <memory>
#include <utility>

namespace webtest {

inline QString contentDir()
{
    return QCoreApplication::applicationDirPath();
}

// The path as the program hands it over: root, then "\" separators.
inline QString controlPath(const QString& relative)
{
    QString windows = relative;
    windows.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return contentDir() + QLatin1Char('/') + windows;
}

// Writes a file under the content root; gives its control path.
inline QString writeFile(const QString& relative, const QByteArray& bytes)
{
    const QString path = contentDir() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return controlPath(relative);
}

inline QString writeMovie(const QString& relative, const tavrin::swf::Movie& movie)
{
    const std::vector<uint8_t> bytes = tavrin::swf::write(movie);
    return writeFile(relative, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

// runJavaScript's answer, waited for.
inline QVariant evalJs(QWebEnginePage* page, const QString& code, int timeoutMs = 5000)
{
    auto state = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    page->runJavaScript(code, [state](const QVariant& v) {
        state->first = true;
        state->second = v;
    });
    QElapsedTimer t;
    t.start();
    while (!state->first && t.elapsed() < timeoutMs)
        QTest::qWait(5);
    return state->second;
}

// The engine set up with the build's Ruffle, what more the tests register,
// the application object, then the tests.
template <typename Tests>
int runTests(int argc, char** argv, const char* name, const std::function<void(tv::Platform&)>& more = {})
{
    tv::Platform platform;
    tavrin::web::installWebControls(platform);
    tavrin::web::setRuffleDirectory(QStringLiteral(TAVRIN_RUFFLE_DIR));
    if (more)
        more(platform);
    tv::TApplication app(name, platform);
    app.Initialize();
    Tests t;
    return QTest::qExec(&t, argc, argv);
}

}  // namespace webtest
