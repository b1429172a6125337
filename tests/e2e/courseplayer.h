#pragma once
// The installed player on the demo course, for the tests that drive it
// through the X server: the course folder comes as the last argument.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <unistd.h>

namespace e2e {

inline QString& courseFolder()
{
    static QString folder;
    return folder;
}

// The player started on the course; killed if still running at the end.
class Player {
public:
    Player() : Player(QFile::encodeName(courseFolder())) {}
    // Started from inside its folder, named by its bytes: QProcess would
    // take a path for UTF-8.
    explicit Player(const QByteArray& folder)
    {
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.setChildProcessModifier([folder] {
            if (::chdir(folder.constData()) != 0)
                ::_exit(127);
        });
        p.start(QStringLiteral("./tavrin"), {});
    }
    ~Player()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    bool endsWith(int code)
    {
        if (!p.waitForFinished(15000))
            return false;
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == code;
    }
    QProcess p;
};

// The checks every such test begins with.
inline void checkSetUp()
{
    QVERIFY2(QFile::exists(QDir(courseFolder()).filePath("image/flash/zym.swf")), qPrintable(courseFolder()));
    QCOMPARE(QProcess::execute("xdotool", {"version"}), 0);
}

template <class T>
int runWithCourse(int argc, char** argv, const char* usage)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        qFatal("usage: %s", usage);
    courseFolder() = QString::fromLocal8Bit(argv[argc - 1]);
    T t;
    // QtTest must not take the course folder for a test name.
    return QTest::qExec(&t, argc - 1, argv);
}

}  // namespace e2e
