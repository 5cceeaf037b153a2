// The desktop recognises the real program's window as its menu entry: on X11 (a private
// Xvfb) by its WM_CLASS, with an icon at several sizes, and natively on Wayland (a headless
// weston) by its app id. The program runs with no network but loopback, so its start-up
// query reaches nobody.

#include "ToolPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {
constexpr int kWindowTimeOutMs = 30'000;
constexpr char kClientArea[] = "371x425";

struct TDesktopEntry
{
    QString Id; // the file name without ".desktop"
    QString WindowClass;
};

TDesktopEntry ReadDesktopEntry()
{
    const QString path = QStringLiteral(QUORVEL_DESKTOP_ENTRY);
    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    return {QFileInfo(path).completeBaseName(), entry.value("StartupWMClass").toString()};
}

// Without display or platform variables from the caller's session.
QProcessEnvironment CleanEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DEBUG",
                             "XDG_RUNTIME_DIR", "RESOURCE_NAME"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// The program in a network namespace of its own, where not even loopback is up. Root
// may make one directly; anyone else through a user namespace.
void StartWithoutNetwork(QProcess &program, const QString &path)
{
    QStringList arguments{QStringLiteral("--net")};
    if (geteuid() != 0)
        arguments << QStringLiteral("--map-root-user");
    program.start(FindTool(QStringLiteral("unshare")), arguments << path);
}

QString Run(const QString &tool, const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(FindTool(tool), arguments);
    process.waitForFinished(kWindowTimeOutMs);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

void Stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5'000))
        process.kill();
    process.waitForFinished();
}
} // namespace

class tst_Desktop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void x11ClassAndIcons_data();
    void x11ClassAndIcons();
    void waylandAppId();

private:
    TDesktopEntry FEntry;
};

void tst_Desktop::initTestCase()
{
    FEntry = ReadDesktopEntry();
    QVERIFY(!FEntry.Id.isEmpty());
    QVERIFY2(!FEntry.WindowClass.isEmpty(), "the desktop entry names no StartupWMClass");
    if (FindTool(QStringLiteral("unshare")).isEmpty())
        QSKIP("unshare (util-linux) is not installed");
}

void tst_Desktop::x11ClassAndIcons_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("the installed name") << QStringLiteral("Quorvel");
    // The class must not follow the file name, or the menu entry loses its window.
    QTest::newRow("started through a link of another name") << QStringLiteral("ntp-check");
}

void tst_Desktop::x11ClassAndIcons()
{
    QFETCH(QString, fileName);
    for (const char *tool : {"Xvfb", "xwininfo", "xprop"})
        if (FindTool(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (xvfb, x11-utils)").arg(tool)));

    // -displayfd 1: the server picks a free display and writes its number to stdout.
    // -noreset: otherwise each xwininfo leaving as the last client resets the server,
    // which drops the program's connection if it arrives meanwhile.
    QProcess server;
    server.start(FindTool(QStringLiteral("Xvfb")), {"-displayfd", "1", "-noreset", "-nolisten",
                                                    "tcp", "-screen", "0", "1024x768x24"});
    const auto stopServer = qScopeGuard([&] { Stop(server); });
    QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine() || server.state() == QProcess::NotRunning,
                             kWindowTimeOutMs);
    const QString display = u':' + QString::fromLatin1(server.readLine().trimmed());
    QVERIFY2(display.size() > 1, server.readAllStandardError().constData());

    QTemporaryDir folder;
    const QString path = folder.filePath(fileName);
    QVERIFY(QFile::link(QStringLiteral(QUORVEL_PROGRAM), path));
    QProcessEnvironment environment = CleanEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(environment);
    StartWithoutNetwork(program, path);
    const auto stopProgram = qScopeGuard([&] { Stop(program); });

    // The main window is the mapped top-level of the designed size; Qt's hidden helper
    // windows are 1x1 or unmapped.
    static const QRegularExpression windowLine(
        QStringLiteral(R"(^\s*(0x[0-9a-f]+) .*\s%1\+)").arg(QLatin1String(kClientArea)),
        QRegularExpression::MultilineOption);
    const auto mainWindow = [&] {
        return windowLine
            .match(Run(QStringLiteral("xwininfo"), {"-root", "-children"}, environment))
            .captured(1);
    };
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = mainWindow()).isEmpty() ||
                                 program.state() == QProcess::NotRunning,
                             kWindowTimeOutMs);
    QVERIFY2(!window.isEmpty(), program.readAllStandardError().constData());

    const QString classes =
        Run(QStringLiteral("xprop"), {"-id", window, "WM_CLASS"}, environment).trimmed();
    QCOMPARE(classes.section(u',', 1).trimmed(), u'"' + FEntry.WindowClass + u'"');

    // Every size of the installed hicolor set; -len: xprop cuts long values short. The window
    // is listed from its creation on, a moment before Qt gives it the icon, so ask until the
    // icon is there.
    static const QRegularExpression iconSize(QStringLiteral(R"(Icon \((\d+) x (\d+)\))"));
    const auto iconSizes = [&] {
        QStringList sizes;
        for (const auto &match : iconSize.globalMatch(
                 Run(QStringLiteral("xprop"), {"-len", "10000000", "-id", window, "_NET_WM_ICON"},
                     environment)))
            sizes << match.captured(1) + u'x' + match.captured(2);
        sizes.sort();
        return sizes;
    };
    QStringList sizes;
    QTRY_VERIFY_WITH_TIMEOUT(!(sizes = iconSizes()).isEmpty(), kWindowTimeOutMs);
    QStringList hicolor =
        QDir(QStringLiteral(QUORVEL_HICOLOR)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    hicolor.sort();
    QVERIFY(hicolor.size() > 1);
    QCOMPARE(sizes, hicolor);
}

void tst_Desktop::waylandAppId()
{
    const QString weston = FindTool(QStringLiteral("weston"));
    if (weston.isEmpty())
        QSKIP("weston is not installed");

    QTemporaryDir runtime; // XDG_RUNTIME_DIR must be private to its user
    QVERIFY(QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner));
    const QString socket = QStringLiteral("wayland-quorvel");
    QProcessEnvironment environment = CleanEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess compositor;
    compositor.setProcessEnvironment(environment);
    compositor.setProcessChannelMode(QProcess::MergedChannels);
    compositor.start(weston, {"--backend=headless-backend.so", "--use-pixman", "--no-config",
                              "--idle-time=0", "--socket=" + socket});
    const auto stopCompositor = qScopeGuard([&] { Stop(compositor); });
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath(socket)) ||
                                 compositor.state() == QProcess::NotRunning,
                             kWindowTimeOutMs);
    QVERIFY2(compositor.state() == QProcess::Running, compositor.readAll().constData());

    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("1"));
    // Where the compositor draws no title bar (weston does not), Qt draws one into the
    // window's own surface; without it the surface is exactly the client area.
    environment.insert(QStringLiteral("QT_WAYLAND_DISABLE_WINDOWDECORATION"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(environment);
    StartWithoutNetwork(program, QStringLiteral(QUORVEL_PROGRAM));
    const auto stopProgram = qScopeGuard([&] { Stop(program); });

    // The protocol log goes to stderr; the window is up once its size is set.
    QString log;
    const auto logSoFar = [&]() -> const QString & {
        return log += QString::fromLocal8Bit(program.readAllStandardError());
    };
    static const QRegularExpression appId(QStringLiteral(R"re(set_app_id\("([^"]*)"\))re"));
    static const QRegularExpression geometry(
        QStringLiteral(R"(set_window_geometry\(-?\d+, -?\d+, (\d+), (\d+)\))"));
    QTRY_VERIFY_WITH_TIMEOUT(logSoFar().contains(u"set_window_geometry") ||
                                 program.state() == QProcess::NotRunning,
                             kWindowTimeOutMs);
    QCOMPARE(appId.match(log).captured(1), FEntry.Id);
    const QRegularExpressionMatch size = geometry.match(log);
    QCOMPARE(size.captured(1) + u'x' + size.captured(2), QLatin1String(kClientArea));
}

QTEST_MAIN(tst_Desktop)
#include "tst_desktop.moc"
