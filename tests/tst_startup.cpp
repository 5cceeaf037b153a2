// Starting the program: Qt's own texts in Japanese, and one clear line instead of a
// crash where no display can be reached. The program itself is run only where it ends
// before its first query, so it never reaches the network.

#include "Application.h"
#include "DisplayCheck.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kProgramTimeOutMs = 30'000;
// An X display number nothing here uses; the test's stand-in listens under its name.
constexpr int kSilentDisplay = 4317;

QProcessEnvironment WithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}
} // namespace

class tst_Startup : public QObject
{
    Q_OBJECT
private slots:
    void qtTextsAreJapanese();
    void noDisplay_data();
    void noDisplay();
    void chosenPlatformOrReachableDisplayGoesOn_data();
    void chosenPlatformOrReachableDisplayGoesOn();
};

void tst_Startup::qtTextsAreJapanese()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + QStringLiteral("/qtbase_ja.qm")))
        QSKIP("Qt's Japanese translation is not installed (qt6-translations-l10n)");
    QLocale::setDefault(QLocale::c()); // a user whose locale is not Japanese
    const QString english = QCoreApplication::translate("QLineEdit", "&Copy");
    {
        TApplication application;
        application.Initialize();
        QVERIFY(application.QtTextsTranslated());
        const QString copy = QCoreApplication::translate("QLineEdit", "&Copy");
        QVERIFY2(copy.contains(u"コピー"), qPrintable(copy));
        application.Initialize(); // a second call installs nothing twice
        QVERIFY(application.QtTextsTranslated());
    }
    // The translation goes with the application object.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy"), english);
}

void tst_Startup::noDisplay_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<bool>("silentXServer");
    QTest::newRow("neither DISPLAY nor WAYLAND_DISPLAY") << QStringList{} << false;
    QTest::newRow("DISPLAY names no X server")
        << QStringList{QStringLiteral("DISPLAY=:%1").arg(kSilentDisplay + 1)} << false;
    QTest::newRow("DISPLAY is no display name") << QStringList{"DISPLAY=quorvel"} << false;
    QTest::newRow("WAYLAND_DISPLAY names no socket")
        << QStringList{"WAYLAND_DISPLAY=quorvel-none", "XDG_RUNTIME_DIR=/nonexistent"} << false;
    // The socket answers, so only Qt finds out: its failure must end the same way.
    QTest::newRow("DISPLAY answers but hangs up")
        << QStringList{QStringLiteral("DISPLAY=:%1").arg(kSilentDisplay)} << true;
}

void tst_Startup::noDisplay()
{
    QFETCH(QStringList, variables);
    QFETCH(bool, silentXServer);

    // Hangs up on every client once it has spoken: the probe never speaks, Qt opens with
    // its connection setup. An X server that resets does the same to clients it has
    // just accepted, so Qt's try is repeated before the program gives up.
    QLocalServer hangUp;
    int qtTries = 0;
    if (silentXServer) {
        hangUp.setSocketOptions(QLocalServer::AbstractNamespaceOption);
        QVERIFY(hangUp.listen(QStringLiteral("/tmp/.X11-unix/X%1").arg(kSilentDisplay)));
        connect(&hangUp, &QLocalServer::newConnection, &hangUp, [&] {
            while (QLocalSocket *client = hangUp.nextPendingConnection()) {
                connect(client, &QLocalSocket::readyRead, client, [&qtTries, client] {
                    ++qtTries;
                    client->abort();
                });
                connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }

    QProcessEnvironment environment = WithoutDisplay();
    for (const QString &variable : std::as_const(variables))
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUORVEL_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    // The loop runs meanwhile, so the hang-up server can answer.
    QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, kProgramTimeOutMs);

    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit); // no abort, no core
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(errors.count(u'\n'), 1);
    QVERIFY2(errors.contains(u"DISPLAY") && errors.contains(u"WAYLAND_DISPLAY"),
             qPrintable(errors));
    QVERIFY(!errors.contains(u"einstall"));
    QVERIFY(program.readAllStandardOutput().isEmpty());
    QCOMPARE(qtTries, silentXServer ? kDisplayStartAttempts : 0);
}

void tst_Startup::chosenPlatformOrReachableDisplayGoesOn_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("waylandListening");
    QTest::addColumn<bool>("goesOn");
    QTest::newRow("QT_QPA_PLATFORM=offscreen")
        << QStringList{"QT_QPA_PLATFORM=offscreen"} << QStringList{} << false << true;
    QTest::newRow("QT_QPA_PLATFORM=vnc")
        << QStringList{"QT_QPA_PLATFORM=vnc"} << QStringList{} << false << true;
    QTest::newRow("-platform offscreen")
        << QStringList{} << QStringList{"-platform", "offscreen"} << false << true;
    QTest::newRow("a Wayland socket that answers")
        << QStringList{} << QStringList{} << true << true;
    QTest::newRow("nothing: no display") << QStringList{} << QStringList{} << false << false;
}

void tst_Startup::chosenPlatformOrReachableDisplayGoesOn()
{
    QFETCH(QStringList, variables);
    QFETCH(QStringList, arguments);
    QFETCH(bool, waylandListening);
    QFETCH(bool, goesOn);

    const QByteArray saved[] = {qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"),
                                qgetenv("QT_QPA_PLATFORM"), qgetenv("XDG_RUNTIME_DIR")};
    const char *names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"};
    const auto restore = qScopeGuard([&] {
        for (int i = 0; i < 4; ++i)
            saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
    });
    for (const char *name : names)
        qunsetenv(name);
    for (const QString &variable : std::as_const(variables))
        qputenv(qPrintable(variable.section(u'=', 0, 0)), variable.section(u'=', 1).toLocal8Bit());
    QTemporaryDir runtime;
    QLocalServer compositor;
    if (waylandListening) {
        QVERIFY(compositor.listen(runtime.filePath(QStringLiteral("wayland-quorvel"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        qputenv("WAYLAND_DISPLAY", "wayland-quorvel");
    }

    QByteArrayList argumentBytes{"Quorvel"};
    for (const QString &argument : std::as_const(arguments))
        argumentBytes << argument.toLocal8Bit();
    std::vector<const char *> argv;
    for (const QByteArray &argument : std::as_const(argumentBytes))
        argv.push_back(argument.constData());
    const QString message = NoDisplayMessage(int(argv.size()), argv.data());
    QCOMPARE(message.isEmpty(), goesOn);
}

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
