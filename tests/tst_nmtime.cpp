// The time client against a scripted loopback server: whole, split, short, long
// and missing answers, host forms, failures and their timing, and how a query
// shares the GUI thread with everything else.

#include "LoopbackAddress.h"
#include "NMTime.h"
#include "ScriptedTimeServer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtTest>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TScript = TScriptedTimeServer::TScript;
using TEnding = TScriptedTimeServer::TEnding;

// Top bit set and four distinct bytes, so sign and byte-order slips show.
constexpr quint32 kAnswer = 0x80A1B2C3u;
constexpr int kShortTimeOutMs = 300;
// For cases that must end long before it: a wait for the time-out is obvious.
constexpr int kPatientTimeOutMs = 2000;
// A failure the system reports (refusal, close, reset) arrives within this.
constexpr qint64 kPromptMs = 250;
// Scheduling slack allowed on either side of a time-out.
constexpr qint64 kEarlyMs = 30;
constexpr qint64 kLateMs = 500;

struct TOutcome
{
    std::optional<quint32> value;
    QString error;
    qint64 ms = 0;

    QByteArray Describe() const
    {
        const QString what = value ? QStringLiteral("value %1").arg(*value)
                                   : QStringLiteral("error \"%1\"").arg(error);
        return QStringLiteral("%1 after %2 ms").arg(what).arg(ms).toUtf8();
    }
};

// Any error other than ESockError escapes and fails the test.
TOutcome Query(TNMTime &client)
{
    TOutcome outcome;
    QElapsedTimer clock;
    clock.start();
    try {
        outcome.value = client.TimeInt();
    } catch (const ESockError &error) {
        outcome.error = error.Message();
    }
    outcome.ms = clock.elapsed();
    return outcome;
}

// A %1 in the host text stands for port.
void Aim(TNMTime &client, const QString &host, quint16 port, int timeOut)
{
    client.Host = host.contains(u"%1") ? host.arg(port) : host;
    client.Port = port;
    client.TimeOut = timeOut;
}

// The component's notifications in order; a wrong Sender shows in the text.
class TSignalLog
{
public:
    explicit TSignalLog(TNMTime &client)
    {
        QObject::connect(&client, &TNMTime::OnConnect, &FContext, [this, &client](QObject *sender) {
            FEvents << (sender == &client ? QStringLiteral("connect")
                                          : QStringLiteral("connect from a stranger"));
        });
        QObject::connect(
            &client, &TNMTime::OnDisconnect, &FContext, [this, &client](QObject *sender) {
                FEvents << (sender == &client ? QStringLiteral("disconnect")
                                              : QStringLiteral("disconnect from a stranger"));
            });
    }

    const QStringList &Events() const noexcept { return FEvents; }

private:
    QObject FContext; // ends the Connections together with the log
    QStringList FEvents;
};

const QStringList kConnectThenDisconnect{QStringLiteral("connect"), QStringLiteral("disconnect")};

// A listener whose accept queue is already full, so a further connect is never
// answered: the closest loopback gets to an address that stays silent.
class TSilentListener
{
public:
    TSilentListener()
    {
        FListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = LoopbackAddress(0);
        socklen_t length = sizeof address;
        if (FListenFd < 0 ||
            ::bind(FListenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(FListenFd, 0) != 0 ||
            ::getsockname(FListenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        FPort = ntohs(address.sin_port);
        FFillerFd = StartConnect();
    }

    ~TSilentListener()
    {
        for (const int fd : {FFillerFd, FListenFd})
            if (fd >= 0)
                ::close(fd);
    }

    quint16 Port() const noexcept { return FPort; }

    // The kernel may still answer beyond the backlog; then there is nothing to test.
    bool IsSilent() const
    {
        if (FPort == 0)
            return false;
        const int probe = StartConnect();
        pollfd wait{probe, POLLOUT, 0};
        constexpr int kProbeMs = 100;
        const bool answered = ::poll(&wait, 1, kProbeMs) != 0;
        ::close(probe);
        return !answered;
    }

private:
    int StartConnect() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const sockaddr_in address = LoopbackAddress(FPort);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        return fd;
    }

    int FListenFd = -1;
    int FFillerFd = -1;
    quint16 FPort = 0;
};

} // namespace

class tst_NMTime : public QObject
{
    Q_OBJECT

private slots:
    void freshComponent();
    void answer_data();
    void answer();
    void failsAfterConnect_data();
    void failsAfterConnect();
    void hostForms_data();
    void hostForms();
    void badHostNeverConnects_data();
    void badHostNeverConnects();
    void refusedFailsPromptly_data();
    void refusedFailsPromptly();
    void silentAddressFailsAtTimeOut();
    void timersKeepFiringDuringQuery();
    void secondQueryIsRefusedWhileOneRuns();
    void quittingEndsQueryWithoutValue();
};

void tst_NMTime::freshComponent()
{
    TNMTime client;
    QCOMPARE(client.Port, quint16(37));
    QCOMPARE(client.TimeOut, 500);
    QCOMPARE(client.ReportLevel, 0);
    QVERIFY(!client.Busy());

    // The form relies on OnDisconnect even when nothing was ever open.
    const TSignalLog log(client);
    client.Disconnect();
    client.Disconnect();
    QCOMPARE(log.Events(), QStringList({"disconnect", "disconnect"}));
}

void tst_NMTime::answer_data()
{
    QTest::addColumn<TScript>("script");
    QTest::newRow("four bytes at once") << TScript{.value = kAnswer};
    QTest::newRow("one byte at a time") << TScript{.pauseMs = 60, .value = kAnswer};
    QTest::newRow("eight bytes, the first four count") << TScript{.bytes = 8, .value = kAnswer};
    QTest::newRow("four bytes, server keeps the line open")
        << TScript{.ending = TEnding::StayOpen, .value = kAnswer};
    QTest::newRow("zero") << TScript{.value = 0u};
    QTest::newRow("all ones") << TScript{.value = 0xFFFFFFFFu};
}

void tst_NMTime::answer()
{
    QFETCH(TScript, script);
    TScriptedTimeServer server;
    server.SetScript(script);
    TNMTime client;
    Aim(client, QStringLiteral("127.0.0.1"), server.Port(), kPatientTimeOutMs);
    const TSignalLog log(client);

    // Twice on one component: nothing of the first answer may reach the second.
    for (int round = 0; round < 2; ++round) {
        const TOutcome outcome = Query(client);
        QVERIFY2(outcome.value, outcome.Describe());
        QCOMPARE(*outcome.value, *script.value);
        // Four bytes suffice; waiting for the server's close would cost the time-out.
        QVERIFY2(outcome.ms < kPatientTimeOutMs / 2, outcome.Describe());
    }
    QCOMPARE(log.Events(), kConnectThenDisconnect + kConnectThenDisconnect);
    QCOMPARE(server.Connections(), 2);
    QVERIFY(!client.Busy());
}

void tst_NMTime::failsAfterConnect_data()
{
    QTest::addColumn<TScript>("script");
    QTest::addColumn<bool>("waitsForTimeOut");
    QTest::newRow("three bytes then close") << TScript{.bytes = 3, .value = kAnswer} << false;
    QTest::newRow("one byte then close") << TScript{.bytes = 1, .value = kAnswer} << false;
    QTest::newRow("nothing then close") << TScript{.bytes = 0} << false;
    QTest::newRow("reset") << TScript{.bytes = 0, .ending = TEnding::Reset} << false;
    QTest::newRow("three bytes then reset")
        << TScript{.bytes = 3, .ending = TEnding::Reset, .value = kAnswer} << false;
    QTest::newRow("nothing, line stays open")
        << TScript{.bytes = 0, .ending = TEnding::StayOpen} << true;
    QTest::newRow("three bytes, line stays open")
        << TScript{.bytes = 3, .ending = TEnding::StayOpen, .value = kAnswer} << true;
}

void tst_NMTime::failsAfterConnect()
{
    QFETCH(TScript, script);
    QFETCH(bool, waitsForTimeOut);
    TScriptedTimeServer server;
    server.SetScript(script);
    TNMTime client;
    Aim(client, QStringLiteral("127.0.0.1"), server.Port(), kShortTimeOutMs);
    const TSignalLog log(client);

    const TOutcome failed = Query(client);
    QVERIFY2(!failed.value, failed.Describe());
    if (waitsForTimeOut) {
        QVERIFY2(failed.ms >= kShortTimeOutMs - kEarlyMs, failed.Describe());
        QVERIFY2(failed.ms < kShortTimeOutMs + kLateMs, failed.Describe());
    } else {
        QVERIFY2(failed.ms < kShortTimeOutMs, failed.Describe());
    }
    // The query closes its own connection; the form's Disconnect adds one more.
    QCOMPARE(log.Events(), kConnectThenDisconnect);
    client.Disconnect();
    QCOMPARE(log.Events(), kConnectThenDisconnect + QStringList{"disconnect"});

    server.SetScript({.value = kAnswer});
    const TOutcome next = Query(client);
    QVERIFY2(next.value == kAnswer, next.Describe());
}

void tst_NMTime::hostForms_data()
{
    // %1 stands for the server's port; portInHost leaves the component's Port useless.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("portInHost");
    const QString v4 = QStringLiteral("127.0.0.1");
    const QString v6 = QStringLiteral("::1");
    QTest::newRow("dotted quad") << "127.0.0.1" << v4 << false;
    QTest::newRow("dotted quad:port") << "127.0.0.1:%1" << v4 << true;
    // Read as octal, "010" would be 8: the query would go to another host.
    QTest::newRow("leading zeros are decimal") << "127.0.0.010:%1"
                                               << "127.0.0.10" << true;
    QTest::newRow("name") << "localhost" << v4 << false;
    QTest::newRow("name:port") << "localhost:%1" << v4 << true;
    QTest::newRow("bare IPv6 literal has no port") << "::1" << v6 << false;
    QTest::newRow("[IPv6]") << "[::1]" << v6 << false;
    QTest::newRow("[IPv6]:port") << "[::1]:%1" << v6 << true;
}

void tst_NMTime::hostForms()
{
    QFETCH(QString, host);
    QFETCH(QString, server);
    QFETCH(bool, portInHost);
    TScriptedTimeServer peer(server.toLatin1().constData());
    if (!peer.IsListening())
        QSKIP("no such loopback address here");
    peer.SetScript({.value = kAnswer});
    TNMTime client;
    const quint16 port = peer.Port();
    Aim(client, host.contains(u"%1") ? host.arg(port) : host,
        portInHost ? TScriptedTimeServer::UnusedPort() : port, kPatientTimeOutMs);

    const TOutcome outcome = Query(client);
    QVERIFY2(outcome.value == kAnswer, outcome.Describe());
    QCOMPARE(peer.Connections(), 1);
}

void tst_NMTime::badHostNeverConnects_data()
{
    // %1 stands for the live server's port, so a wrongly made connection shows.
    QTest::addColumn<QString>("host");
    QTest::newRow("empty") << "";
    // Names the resolver refuses before asking any server, so no query leaves the machine.
    QTest::newRow("name that cannot be looked up") << "no such host.invalid";
    QTest::newRow("name that cannot be looked up, with port") << "no such host.invalid:%1";
    QTest::newRow("wildcard address") << "0.0.0.0";
    QTest::newRow("wildcard address with port") << "0.0.0.0:%1";
    QTest::newRow("port out of range") << "127.0.0.1:65536";
    QTest::newRow("port zero") << "127.0.0.1:0";
    QTest::newRow("port not a number") << "127.0.0.1:3x";
    QTest::newRow("empty port") << "127.0.0.1:";
    QTest::newRow("port without host") << ":%1";
    QTest::newRow("IPv4 in brackets") << "[127.0.0.1]:%1";
    QTest::newRow("unclosed bracket") << "[::1";
}

void tst_NMTime::badHostNeverConnects()
{
    QFETCH(QString, host);
    TScriptedTimeServer server;
    server.SetScript({.value = kAnswer});
    TNMTime client;
    Aim(client, host, server.Port(), kShortTimeOutMs);
    const TSignalLog log(client);

    const TOutcome outcome = Query(client);
    QVERIFY2(!outcome.value, outcome.Describe());
    QVERIFY2(outcome.ms < kShortTimeOutMs + kLateMs, outcome.Describe());
    QCOMPARE(log.Events(), QStringList());
    QCOMPARE(server.Connections(), 0);
}

void tst_NMTime::refusedFailsPromptly_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("IPv4 literal") << "127.0.0.1:%1";
    QTest::newRow("name") << "localhost:%1";
    QTest::newRow("IPv6 literal") << "[::1]:%1";
}

void tst_NMTime::refusedFailsPromptly()
{
    QFETCH(QString, host);
    TNMTime client;
    Aim(client, host.arg(TScriptedTimeServer::UnusedPort()), TNMTime::kTimePort, kPatientTimeOutMs);
    const TSignalLog log(client);

    const TOutcome outcome = Query(client);
    QVERIFY2(!outcome.value, outcome.Describe());
    QVERIFY2(outcome.ms < kPromptMs, outcome.Describe());
    QCOMPARE(log.Events(), QStringList());
}

void tst_NMTime::silentAddressFailsAtTimeOut()
{
    const TSilentListener listener;
    if (!listener.IsSilent())
        QSKIP("this system answers Connections beyond a full backlog");
    TNMTime client;
    Aim(client, QStringLiteral("127.0.0.1"), listener.Port(), kShortTimeOutMs);
    const TSignalLog log(client);

    const TOutcome outcome = Query(client);
    QVERIFY2(!outcome.value, outcome.Describe());
    QVERIFY2(outcome.ms >= kShortTimeOutMs - kEarlyMs, outcome.Describe());
    QVERIFY2(outcome.ms < kShortTimeOutMs + kLateMs, outcome.Describe());
    QCOMPARE(log.Events(), QStringList());
}

void tst_NMTime::timersKeepFiringDuringQuery()
{
    constexpr int kPauseMs = 100; // three pauses: the answer takes about 300 ms
    constexpr int kTickMs = 20;
    constexpr int kMinTicks = 5; // about 15 are due; a blocked thread gets one at most
    TScriptedTimeServer server;
    server.SetScript({.pauseMs = kPauseMs, .value = kAnswer});
    TNMTime client;
    Aim(client, QStringLiteral("127.0.0.1"), server.Port(), kPatientTimeOutMs);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&ticks] { ++ticks; });
    ticker.start(kTickMs);
    const TOutcome outcome = Query(client);
    ticker.stop();

    QVERIFY2(outcome.value == kAnswer, outcome.Describe());
    QVERIFY2(ticks >= kMinTicks, QByteArray::number(ticks));
}

void tst_NMTime::secondQueryIsRefusedWhileOneRuns()
{
    constexpr int kPauseMs = 100;
    constexpr int kClickAfterMs = 50; // inside the first query's read
    TScriptedTimeServer server;
    server.SetScript({.pauseMs = kPauseMs, .value = kAnswer});
    TNMTime client;
    Aim(client, QStringLiteral("127.0.0.1"), server.Port(), kPatientTimeOutMs);
    const TSignalLog log(client);

    // What a click handled during the wait does: query, and Disconnect on failure.
    std::optional<TOutcome> second;
    bool busyAtClick = false;
    QTimer::singleShot(kClickAfterMs, &client, [&] {
        busyAtClick = client.Busy();
        second = Query(client);
        if (!second->value)
            client.Disconnect();
    });
    const TOutcome first = Query(client);

    QVERIFY(busyAtClick);
    QVERIFY(second);
    QVERIFY2(!second->value, second->Describe());
    QVERIFY2(second->ms < kClickAfterMs, second->Describe());
    QVERIFY2(first.value == kAnswer, first.Describe());
    QCOMPARE(server.Connections(), 1);
    // The refused caller's Disconnect leaves the running query alone, signal included.
    QCOMPARE(log.Events(), kConnectThenDisconnect);
    QVERIFY(!client.Busy());
}

void tst_NMTime::quittingEndsQueryWithoutValue()
{
    constexpr int kPauseMs = 200; // the whole answer would take 600 ms
    constexpr int kQuitAfterMs = 100;
    TScriptedTimeServer server;
    server.SetScript({.pauseMs = kPauseMs, .value = kAnswer});
    TNMTime client;
    Aim(client, QStringLiteral("127.0.0.1"), server.Port(), kPatientTimeOutMs);

    // As in the program: the query starts from the main loop and the user quits.
    std::optional<TOutcome> outcome;
    QTimer::singleShot(0, &client, [&] { outcome = Query(client); });
    QTimer::singleShot(kQuitAfterMs, &QCoreApplication::quit);
    QCoreApplication::exec();

    QVERIFY(outcome);
    QVERIFY2(!outcome->value, outcome->Describe());
    QVERIFY2(outcome->ms < kQuitAfterMs + kPromptMs, outcome->Describe());
    QVERIFY(!client.Busy());
}

QTEST_MAIN(tst_NMTime)
#include "tst_nmtime.moc"
