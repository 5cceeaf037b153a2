// The time client against a scripted loopback server: whole, split, short, long
// and missing answers, host forms, failures and their timing, and how a query
// shares the GUI thread with everything else.

#include "Addresses.h"
#include "LogCapture.h"
#include "LoopbackAddress.h"
#include "NMTime.h"
#include "NetLog.h"
#include "ScriptedTimeServer.h"
#include "SilentListener.h"
#include "SockCauses.h"
#include "TimeQuery.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using TScript = TScriptedTimeServer::TScript;
using TEnding = TScriptedTimeServer::TEnding;

using namespace std::chrono_literals;

// Top bit set and four distinct bytes, so sign and byte-order slips show.
constexpr quint32 kAnswer = 0x80A1B2C3u;
// Time-out for the cases that expect to fail at or before it. With kEarlyMs and kLateMs, such a
// failure must land in the window from 270 ms up to, but not including, 800 ms.
constexpr int kShortTimeOutMs = 300;
// For cases that must end long before it: a wait for the time-out is obvious.
constexpr int kPatientTimeOutMs = 2000;
// A failure the system reports (refusal, close, reset) arrives within this.
constexpr qint64 kPromptMs = 250;
// Scheduling slack allowed on either side of a time-out.
constexpr qint64 kEarlyMs = 30;
// Kept wide because a loaded machine may wake late. A 300 ms time-out is still accepted at 799 ms,
// while a wait of a whole second is not.
constexpr qint64 kLateMs = 500;
// Far below the 250 ms between attempts: the next attempt did not wait for it.
constexpr qint64 kAtOnceMs = 100;
// Read from the component's own attempt delay. The windows in namedServer_data and the wake time
// in earlierAttemptKeepsRunningAfterTheNextStarts therefore follow it if it changes.
constexpr qint64 kAttemptDelayMs = TPowersock::kAttemptDelay.count();
// Twice the short time-out: an answer that comes after its lookup was given up.
constexpr auto kSlowLookup = 600ms;
// Stands for a name in tests that bring their own resolver; never reaches a real one.
const QString kTestName = QStringLiteral("time.quorvel.test");

// A %1 in the host text stands for port.
// ASCII digits as a Japanese input method types them by default.
QString FullWidth(const QString &digits)
{
    // Each character is moved by its distance from '0' onto the full-width digit block. "37"
    // becomes "３７". The input is expected to be ASCII digits, such as QString::number gives; any
    // other character would land on an unrelated code point.
    QString wide;
    // Iterates UTF-16 units. That is enough here because every ASCII digit is a single unit.
    for (const QChar c : digits)
        wide += QChar(c.unicode() - u'0' + u'０');
    return wide;
}

// Labels of 63 letters (the most a label may hold) and a shorter last one: length characters.
QString NameOfLength(qsizetype length)
{
    // The most one DNS label may hold. It is also the spacing of the dots: a dot sits after every
    // 63 letters.
    constexpr qsizetype kLongestLabel = 63;
    // Starts as one run of letters; the loop below turns some of them into dots.
    QString name(length, u'a');
    // Dots go at 63, 127, 191, and so on, only while at least one letter follows. Length 253 gives
    // three labels of 63 and a last one of 61. Length 64 gets no dot at all, which leaves a single
    // 64-letter label.
    for (qsizetype dot = kLongestLabel; dot < length - 1; dot += kLongestLabel + 1)
        name[dot] = u'.';
    return name;
}

// A name of labels Japanese labels, each eleven characters in ASCII (xn--r8jz45g).
QString JapaneseName(int labels)
{
    // Labels are joined by single dots, so n labels are 3n-1 characters as typed and 12n-1 in
    // ASCII. For 22 labels that is 65 and 263.
    QStringList name;
    for (int label = 0; label < labels; ++label)
        name << QStringLiteral("例え");
    return name.join(u'.');
}

// The machine's loopback interface, which every system has; invalid when it is missing.
QNetworkInterface LoopbackInterface()
{
    // Enumerates every interface the system reports, each time it is called.
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    // Takes the first interface with the loopback flag; any others are ignored.
    const auto loopback = std::find_if(all.begin(), all.end(), [](const QNetworkInterface &face) {
        return face.flags().testFlag(QNetworkInterface::IsLoopBack);
    });
    // The default-constructed interface is invalid. hostForms skips its {interface} and {index}
    // rows in that case.
    return loopback == all.end() ? QNetworkInterface() : *loopback;
}

// Points a client at host and port with a time-out, and sets Spacing to zero for every test that
// aims through here.
void Aim(TNMTime &client, const QString &host, quint16 port, int timeOut)
{
    // QString::arg fills the lowest-numbered placeholder. Text that merely contains "%1" in
    // another role, such as a scope index of 1, would be altered too. That is why hostForms fills
    // its scope only after calling Aim.
    client.Host = host.contains(u"%1") ? host.arg(port) : host;
    // Port is set even when the host text carries its own port, so tests can hand in a port that
    // must not be used.
    client.Port = port;
    // In milliseconds; the timing checks compare outcome.Ms against this same number.
    client.TimeOut = timeOut;
    client.Spacing = 0ms;
}

// The component's notifications in order; a wrong Sender shows in the text.
class TSignalLog
{
public:
    // Both connections use FContext as their context object, so destroying the log disconnects
    // them. The lambdas never run against a dead log.
    explicit TSignalLog(TNMTime &client)
    {
        // The sender argument is compared with the client itself, so a signal carrying the wrong
        // Sender shows up as a different string and fails the list comparison.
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

    // The events in emission order. Tests compare the whole list, so an extra or a missing signal
    // fails as surely as a wrong one.
    const QStringList &Events() const noexcept { return FEvents; }

private:
    QObject FContext; // ends the connections together with the log
    QStringList FEvents;
};

// What one query that reached a server announces: OnConnect when it connects, then OnDisconnect
// when it closes.
const QStringList kConnectThenDisconnect{QStringLiteral("connect"), QStringLiteral("disconnect")};

// What a stand-in resolver gives for kTestName: one address per role, all on the
// server's port. "server" answers kAnswer, "silent" never answers the connect,
// "refused" refuses it; any other role is a literal address.
class TNamedPeers
{
public:
    // Roles are taken in order. "silent" and "refused" each get the next host number from 10
    // upward. Roles {"silent", "silent", "server"} give Loopback(10), Loopback(11) and
    // Loopback(2), in that order.
    explicit TNamedPeers(const QStringList &roles)
    {
        // Every role that reaches this server gets the same answer, so a test only needs to check
        // for kAnswer.
        FServer.SetScript({.Value = kAnswer});
        quint8 host = kFirstOtherHost;
        for (const QString &role : roles) {
            if (role == u"server") {
                FAddresses << Loopback(kServerHost);
            } else if (role == u"silent") {
                // Listens at this host number on the server's port, so the single Port that Aim
                // sets fits every staged address.
                FSilent.push_back(std::make_unique<TSilentListener>(host, FServer.Port()));
                // Readiness is the AND over every silent listener. One listener that cannot stay
                // silent makes the whole staging unusable.
                FReady = FReady && FSilent.back()->IsSilent();
                FAddresses << Loopback(host++);
            } else if (role == u"refused") {
                // Only an address is reserved. Nothing listens there on the server's port, so a
                // connection to it is refused.
                FAddresses << Loopback(host++);
            } else {
                // Any other text is parsed as an address. This is how the unspecified addresses in
                // namedServer_data are staged.
                FAddresses << QHostAddress(role);
            }
        }
        // The staging is ready only if the server itself is also listening.
        FReady = FReady && FServer.IsListening();
    }

    // False when this system cannot stage the roles (see TSilentListener::IsSilent).
    bool IsReady() const noexcept { return FReady; }
    // Gives access to the server so tests can read its port and count its connections.
    TScriptedTimeServer &Server() noexcept { return FServer; }

    // The lambda captures the address list by value and ignores the name it is asked about. It
    // keeps answering the same list in the same order even after this object is gone.
    TResolver Resolver() const
    {
        // The list is copied into the lambda once, at the time Resolver() is called.
        return [addresses = FAddresses](const QString &) { return addresses; };
    }

private:
    // Must name the same host as the address text FServer is built with. Otherwise the "server"
    // role would point at an address where nothing listens.
    static constexpr quint8 kServerHost = 2;
    // Starts well above kServerHost, so staged silent and refused addresses never collide with the
    // server's.
    static constexpr quint8 kFirstOtherHost = 10;

    // Declared before the other members, so it is built first. The constructor body can then use
    // its port for the silent listeners.
    TScriptedTimeServer FServer{"127.0.0.2"};
    // Held through unique_ptr, presumably so each listener keeps a fixed address while the vector
    // grows; they close only when the peers are destroyed.
    std::vector<std::unique_ptr<TSilentListener>> FSilent;
    // The resolver's answer, in the order the roles were given.
    QList<QHostAddress> FAddresses;
    // Starts true and is only ever ANDed with the checks in the constructor.
    bool FReady = true;
};

// A window busy at every turn of its event loop until the server has dealt with each
// connection made so far, so the server's reset always arrives before the client looks.
class TBusyWindow
{
public:
    // The first turn is queued from the constructor. After that, each turn queues the next, so one
    // is always pending while the event loop runs.
    explicit TBusyWindow(QList<TScriptedTimeServer *> servers) : FServers(std::move(servers))
    {
        Post();
    }

private:
    // Bounds a turn, so a server that never settles slows the loop down without freezing it.
    static constexpr auto kLongestTurn = 200ms;

    // The queued call is bound to FContext. Destroying the window with FContext drops the pending
    // turn instead of running it on a dead object.
    void Post()
    {
        QMetaObject::invokeMethod(
            &FContext, [this] { Turn(); }, Qt::QueuedConnection);
    }
    // Blocks the GUI thread until every watched server is settled or the 200 ms pass. When the
    // client next looks at its sockets, the server's reset has already arrived.
    void Turn()
    {
        // QDeadlineTimer measures the limit from this turn's start, not from when the window was
        // built.
        const QDeadlineTimer limit(kLongestTurn);
        // Polls every 1 ms rather than waiting on a signal. The servers are only asked, never
        // connected to.
        while (!limit.hasExpired() &&
               !std::all_of(FServers.begin(), FServers.end(),
                            [](const TScriptedTimeServer *server) { return server->Settled(); }))
            std::this_thread::sleep_for(1ms);
        // Reposts even when the limit ran out, so each later pass of the event loop is busy too.
        Post();
    }

    // Borrowed pointers. The servers must outlive the window, as they do in
    // resetDuringHandshakeIsOneConnectionPerAddress.
    QList<TScriptedTimeServer *> FServers;
    // Declared after FServers, so it is destroyed first and the pending turn is dropped before the
    // list goes.
    QObject FContext; // drops the pending turn with the window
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
    void namesAreLookedUp_data();
    void namesAreLookedUp();
    void badHostNeverConnects_data();
    void badHostNeverConnects();
    void refusedFailsPromptly_data();
    void refusedFailsPromptly();
    void silentAddressFailsAtTimeOut();
    void attemptOrder_data();
    void attemptOrder();
    void namedServer_data();
    void namedServer();
    void earlierAttemptKeepsRunningAfterTheNextStarts();
    void lookupTimesOutAndItsLateAnswerIsDropped();
    void causesAreLoggedOnlyWhenAsked();
    void timersKeepFiringDuringQuery();
    void secondQueryIsRefusedWhileOneRuns();
    void quittingEndsQueryWithoutValue();
    void resetDuringHandshakeIsOneConnectionPerAddress_data();
    void resetDuringHandshakeIsOneConnectionPerAddress();
    void causeSentences_data();
    void causeSentences();
    void causeQuotesTheStartOfLongText_data();
    void causeQuotesTheStartOfLongText();
    void eachKindHasItsOwnSentence();
};

// Checks the defaults a new component starts with: port 37, a 500 ms time-out, and not busy.
void tst_NMTime::freshComponent()
{
    TNMTime client;
    QCOMPARE(client.Port, quint16(37));
    QCOMPARE(client.TimeOut, 500);
    QVERIFY(!client.Busy());

    // The form relies on OnDisconnect even when nothing was ever open.
    const TSignalLog log(client);
    // Two calls on a never-opened client must each emit OnDisconnect. A second call is neither
    // skipped nor treated as an error.
    client.Disconnect();
    client.Disconnect();
    QCOMPARE(log.Events(), QStringList({"disconnect", "disconnect"}));
}

// Answer shapes the client must read as one value: whole, split, padded, left open, and the two
// extreme values.
void tst_NMTime::answer_data()
{
    QTest::addColumn<TScript>("script");
    QTest::newRow("four bytes at once") << TScript{.Value = kAnswer};
    // The pauses between bytes force the client to assemble the value from several reads.
    QTest::newRow("one byte at a time") << TScript{.PauseMs = 60, .Value = kAnswer};
    // Bytes past the fourth must be ignored, not mixed into the value.
    QTest::newRow("eight bytes, the first four count") << TScript{.Bytes = 8, .Value = kAnswer};
    QTest::newRow("four bytes, server keeps the line open")
        << TScript{.Ending = TEnding::StayOpen, .Value = kAnswer};
    // Zero checks that a value of 0 still counts as an answer. The test asserts on the optional
    // being set, not on the value being non-zero.
    QTest::newRow("zero") << TScript{.Value = 0u};
    // All ones has every byte at 0xFF; a signed conversion would make it negative.
    QTest::newRow("all ones") << TScript{.Value = 0xFFFFFFFFu};
}

// Each row is queried twice on one client against one server. The second round proves nothing is
// left over from the first.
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
        // Query runs one TimeInt and returns the value or the failure together with the elapsed
        // milliseconds.
        const TOutcome outcome = Query(client);
        QVERIFY2(outcome.Value, outcome.Describe());
        QCOMPARE(*outcome.Value, *script.Value);
        // Four bytes suffice; waiting for the server's close would cost the time-out.
        QVERIFY2(outcome.Ms < kPatientTimeOutMs / 2, outcome.Describe());
    }
    // Two rounds, so connect and disconnect appear twice each, in that order.
    QCOMPARE(log.Events(), kConnectThenDisconnect + kConnectThenDisconnect);
    // Exactly one connection per round; no retry and no extra attempt.
    QCOMPARE(server.Connections(), 2);
    QVERIFY(!client.Busy());
}

// Every row connects and then fails. waitsForTimeOut marks the rows where the server stays silent,
// so only the time-out can end the query.
void tst_NMTime::failsAfterConnect_data()
{
    QTest::addColumn<TScript>("script");
    QTest::addColumn<bool>("waitsForTimeOut");
    QTest::addColumn<TSockFailure>("failure");
    QTest::addColumn<int>("got"); // the bytes a short answer reports; -1 for other failures
    using F = TSockFailure;
    // A close after 3 of 4 bytes is a short answer and is reported at once, with the byte count.
    QTest::newRow("three bytes then close")
        << TScript{.Bytes = 3, .Value = kAnswer} << false << F::ShortAnswer << 3;
    QTest::newRow("one byte then close")
        << TScript{.Bytes = 1, .Value = kAnswer} << false << F::ShortAnswer << 1;
    // A close before any byte is still a short answer, with 0 bytes, not a reset.
    QTest::newRow("nothing then close") << TScript{.Bytes = 0} << false << F::ShortAnswer << 0;
    QTest::newRow("reset") << TScript{.Bytes = 0, .Ending = TEnding::Reset} << false << F::Reset
                           << -1;
    // A reset after some bytes counts as a reset, not as a short answer.
    QTest::newRow("three bytes then reset")
        << TScript{.Bytes = 3, .Ending = TEnding::Reset, .Value = kAnswer} << false << F::Reset
        << -1;
    // An open line with no bytes is an answer time-out, not a connect time-out, because the
    // connection was made.
    QTest::newRow("nothing, line stays open")
        << TScript{.Bytes = 0, .Ending = TEnding::StayOpen} << true << F::AnswerTimedOut << -1;
    QTest::newRow("three bytes, line stays open")
        << TScript{.Bytes = 3, .Ending = TEnding::StayOpen, .Value = kAnswer} << true
        << F::AnswerTimedOut << -1;
}

// Checks the kind, the timing, the signals, and that the same client answers normally right after
// the failure.
void tst_NMTime::failsAfterConnect()
{
    QFETCH(TScript, script);
    QFETCH(bool, waitsForTimeOut);
    QFETCH(TSockFailure, failure);
    QFETCH(int, got);
    TScriptedTimeServer server;
    server.SetScript(script);
    TNMTime client;
    Aim(client, QStringLiteral("127.0.0.1"), server.Port(), kShortTimeOutMs);
    const TSignalLog log(client);

    const TOutcome failed = Query(client);
    QVERIFY2(!failed.Value, failed.Describe());
    // Silent rows must last nearly the whole 300 ms time-out but end before 800 ms.
    if (waitsForTimeOut) {
        QVERIFY2(failed.Ms >= kShortTimeOutMs - kEarlyMs, failed.Describe());
        QVERIFY2(failed.Ms < kShortTimeOutMs + kLateMs, failed.Describe());
    } else {
        // A close or a reset ends the query before the time-out.
        QVERIFY2(failed.Ms < kShortTimeOutMs, failed.Describe());
    }
    QVERIFY2(failed.Failure == failure, failed.Describe());
    // Only the short-answer rows carry a byte count, so only they can be matched against the whole
    // message.
    if (got >= 0) {
        const QString server = QStringLiteral("127.0.0.1");
        // sizeof kAnswer is 4. The "three bytes then close" row therefore expects the message
        // built from 3 bytes received out of 4.
        QCOMPARE(failed.Error, SockFailure(failure, server, got, sizeof kAnswer).Message());
    }
    // The query closes its own connection; the form's Disconnect adds one more. A reset may
    // reach the client before it has seen its connection made: then nothing was announced.
    const QStringList announced = failure == TSockFailure::Reset && log.Events().isEmpty()
                                      ? QStringList()
                                      : kConnectThenDisconnect;
    QCOMPARE(log.Events(), announced);
    // The form's own Disconnect after a failure must still emit OnDisconnect.
    client.Disconnect();
    QCOMPARE(log.Events(), announced + QStringList{"disconnect"});

    // A new script for the same server: the client must recover without being rebuilt.
    server.SetScript({.Value = kAnswer});
    const TOutcome next = Query(client);
    QVERIFY2(next.Value == kAnswer, next.Describe());
}

// Every spelling of an address or of localhost that must reach the peer. The host text never goes
// to the test's resolver.
void tst_NMTime::hostForms_data()
{
    // %1 stands for the server's port, %2 for it in full-width digits, {interface} and {index}
    // for the loopback interface's name and index; portInHost leaves the component's Port
    // useless.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("portInHost");
    const QString v4 = QStringLiteral("127.0.0.1");
    const QString v6 = QStringLiteral("::1");
    // Without portInHost, the client's Port carries the server's port.
    QTest::newRow("dotted quad") << "127.0.0.1" << v4 << false;
    QTest::newRow("dotted quad:port") << "127.0.0.1:%1" << v4 << true;
    // Read as octal, "010" would be 8: the query would go to another host.
    QTest::newRow("leading zeros are decimal") << "127.0.0.010:%1"
                                               << "127.0.0.10" << true;
    // Full-width dots and digits are read as their ASCII forms. The leading zero stays decimal, so
    // the host is 10, not 8.
    QTest::newRow("full-width digits and dots, decimal too")
        << QStringLiteral("１２７．０．０．０１０:%1") << "127.0.0.10" << true;
    // As a Japanese input method types them; %2 is the port in full-width digits.
    QTest::newRow("full-width address, colon and port")
        << QStringLiteral("１２７．０．０．１：%2") << v4 << true;
    // Only the port is full-width; the address is plain.
    QTest::newRow("full-width port") << "127.0.0.1:%2" << v4 << true;
    QTest::newRow("full-width name and port")
        << QStringLiteral("ｌｏｃａｌｈｏｓｔ：%2") << v4 << true;
    // The brackets, colons and port are all full-width. The host must still be read as [::1] with
    // its port.
    QTest::newRow("full-width [IPv6]:port") << QStringLiteral("［：：１］：%2") << v6 << true;
    QTest::newRow("name") << "localhost" << v4 << false;
    QTest::newRow("name:port") << "localhost:%1" << v4 << true;
    // IDNA drops the soft hyphen: the resolver would be given "localhost".
    QTest::newRow("name with a soft hyphen in it")
        << QStringLiteral("local\u00ADhost:%1") << v4 << true;
    // Without brackets, the colons belong to the address, so the component's Port is used.
    QTest::newRow("bare IPv6 literal has no port") << "::1" << v6 << false;
    QTest::newRow("[IPv6]") << "[::1]" << v6 << false;
    QTest::newRow("[IPv6]:port") << "[::1]:%1" << v6 << true;
    // The scope names the loopback interface by name, so it must be accepted and the query still
    // connect.
    QTest::newRow("[IPv6%interface name]:port") << "[::1%{interface}]:%1" << v6 << true;
    QTest::newRow("[IPv6%interface index]:port") << "[::1%{index}]:%1" << v6 << true;
}

// The resolver counts its calls and answers nothing. Every row, localhost included, must reach the
// peer with no lookup.
void tst_NMTime::hostForms()
{
    QFETCH(QString, host);
    QFETCH(QString, server);
    QFETCH(bool, portInHost);
    // The peer listens on this row's address. Systems that lack it skip the row.
    TScriptedTimeServer peer(server.toLatin1().constData());
    if (!peer.IsListening())
        QSKIP("no such loopback address here");
    peer.SetScript({.Value = kAnswer});
    const QNetworkInterface loopback = LoopbackInterface();
    if (host.contains(u'{') && !loopback.isValid())
        QSKIP("no loopback interface here");
    TNMTime client;
    // This machine's names and addresses are answered without asking any resolver.
    auto lookups = std::make_shared<std::atomic<int>>(0);
    client.Resolver = [lookups](const QString &) {
        ++*lookups;
        return QList<QHostAddress>();
    };
    // The actual port is only known once the peer is listening, so it is filled into the row's
    // host text here.
    const quint16 port = peer.Port();
    QString typed = host;
    typed.replace(QStringLiteral("%1"), QString::number(port))
        .replace(QStringLiteral("%2"), FullWidth(QString::number(port)));
    // Rows with the port in the host get an unused port as Port. Only the port typed in the host
    // can then reach the peer.
    Aim(client, typed, portInHost ? TScriptedTimeServer::UnusedPort() : port, kPatientTimeOutMs);
    // After Aim, which would read an index of 1 after the % as a placeholder.
    client.Host.replace(QStringLiteral("{interface}"), loopback.name())
        .replace(QStringLiteral("{index}"), QString::number(loopback.index()));

    const TOutcome outcome = Query(client);
    QVERIFY2(outcome.Value == kAnswer, outcome.Describe());
    // One connection proves the query went to this peer exactly once.
    QCOMPARE(peer.Connections(), 1);
    QCOMPARE(lookups->load(), 0);
}

// Hosts that must be treated as names and handed to the resolver, in the exact form the resolver
// should get.
void tst_NMTime::namesAreLookedUp_data()
{
    // aceName: what the resolver is given; empty: the host text without its port.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("aceName");
    // Names with numbers are names, not numeric addresses.
    QTest::newRow("digit in a label") << "ntp1.example.jp" << QString();
    QTest::newRow("all-digit first label") << "123.example.jp" << QString();
    QTest::newRow("hex digits without 0x") << "cafe.01" << QString();
    QTest::newRow("0x starting a word") << "0xtime.example.jp" << QString();
    QTest::newRow("dotted quad under a domain") << "127.0.0.1.example.jp" << QString();
    // %1 is filled in by Aim. The expected name stops at the colon, so the port never reaches the
    // resolver.
    QTest::newRow("with a port") << "ntp1.example.jp:%1" << QString();
    // The resolver reads ASCII only: Japanese labels go in their ACE form.
    QTest::newRow("Japanese labels")
        << QStringLiteral("例え.テスト") << QStringLiteral("xn--r8jz45g.xn--zckzah");
    // Full-width letters and digits reach the resolver as their ASCII forms.
    QTest::newRow("full-width letters and port")
        << QStringLiteral("ｎｔｐ１．ｅｘａｍｐｌｅ．ｊｐ：%1")
        << QStringLiteral("ntp1.example.jp");
    // RFC 1035's limits, reached but not passed; a final root dot is not counted.
    QTest::newRow("253 characters") << NameOfLength(253) << QString();
    // The same name with the root dot is 254 characters and is still accepted, because the dot is
    // not counted.
    QTest::newRow("253 characters and the root dot") << NameOfLength(253) + u'.' << QString();
    // 63 is the longest label accepted.
    QTest::newRow("label of 63 characters")
        << QString(63, u'a') + QStringLiteral(".example") << QString();
    // Each 例え label becomes xn--r8jz45g in its ASCII form.
    QTest::newRow("Japanese labels, 252 characters in ASCII")
        << JapaneseName(21) << QStringList(21, QStringLiteral("xn--r8jz45g")).join(u'.');
    // What IDNA maps away is no part of the name; joiners where their scripts need them are.
    QTest::newRow("soft hyphen and byte order mark")
        << QStringLiteral("ntp\u00AD.example\uFEFF.jp") << QStringLiteral("ntp.example.jp");
    // Joiners are kept where the script needs them, so these names go out in their xn-- form.
    QTest::newRow("zero-width joiner after a virama")
        << QStringLiteral("\u0915\u094D\u200D\u0937.example")
        << QStringLiteral("xn--11b2ezcw70k.example");
    QTest::newRow("zero-width non-joiner between joining letters")
        << QStringLiteral("\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645.example")
        << QStringLiteral("xn--mgbn2ecje63gr19l.example");
}

void tst_NMTime::namesAreLookedUp()
{
    QFETCH(QString, host);
    QFETCH(QString, aceName);
    TNamedPeers peers({"server"});
    TNMTime client;
    // Both are shared with the lambda, and the lock guards the list against a resolver call from
    // another thread.
    auto asked = std::make_shared<QStringList>();
    auto mutex = std::make_shared<std::mutex>();
    client.Resolver = [asked, mutex, resolve = peers.Resolver()](const QString &name) {
        const std::lock_guard lock(*mutex);
        *asked << name;
        return resolve(name);
    };
    Aim(client, host, peers.Server().Port(), kPatientTimeOutMs);

    const TOutcome outcome = Query(client);
    QVERIFY2(outcome.Value == kAnswer, outcome.Describe());
    // Taken before reading, so the list is not read while a resolver call might still be writing
    // it.
    const std::lock_guard lock(*mutex);
    // Exactly one lookup, with the expected name. With host "ntp1.example.jp:%1", that is
    // "ntp1.example.jp".
    QCOMPARE(*asked, QStringList{aceName.isEmpty() ? host.section(u':', 0, 0) : aceName});
}

// Each row must fail before any lookup or connection, with its own failure kind.
void tst_NMTime::badHostNeverConnects_data()
{
    // %1 stands for the live server's port, so a wrongly made connection shows.
    QTest::addColumn<QString>("host");
    QTest::addColumn<TSockFailure>("failure");
    using F = TSockFailure;
    // An empty host is a missing server (NoServer), not a malformed name.
    QTest::newRow("empty") << "" << F::NoServer;
    // Names the resolver refuses before asking any server, so no query leaves the machine.
    QTest::newRow("name that cannot be looked up") << "no such host.invalid" << F::CannotResolve;
    QTest::newRow("name that cannot be looked up, with port")
        << "no such host.invalid:%1" << F::CannotResolve;
    QTest::newRow("never-existing domain in full-width letters")
        << QStringLiteral("foo.ｉｎｖａｌｉｄ") << F::CannotResolve;
    QTest::newRow("never-existing domain after an ideographic full stop")
        << QStringLiteral("foo。invalid") << F::CannotResolve;
    QTest::newRow("never-existing domain with a byte order mark in it")
        << QStringLiteral("foo。inva\uFEFFlid") << F::CannotResolve;
    // A space makes the text no valid host name (BadName) before any lookup.
    QTest::newRow("name with a space") << "time server.example" << F::BadName;
    QTest::newRow("unspecified IPv4") << "0.0.0.0" << F::Unspecified;
    QTest::newRow("unspecified IPv4 with port") << "0.0.0.0:%1" << F::Unspecified;
    QTest::newRow("unspecified IPv6") << "::" << F::Unspecified;
    QTest::newRow("unspecified IPv6 in brackets with port") << "[::]:%1" << F::Unspecified;
    // The unspecified address still counts as unspecified when it is wrapped in an IPv4-mapped
    // IPv6 form.
    QTest::newRow("unspecified IPv4 mapped to IPv6") << "::ffff:0.0.0.0" << F::Unspecified;
    QTest::newRow("unspecified IPv4 mapped, in brackets with port")
        << "[::ffff:0.0.0.0]:%1" << F::Unspecified;
    // Ports must be in 1..65535. 65536, 0, non-digits and an empty port after the colon are all
    // BadPort.
    QTest::newRow("port out of range") << "127.0.0.1:65536" << F::BadPort;
    QTest::newRow("port zero") << "127.0.0.1:0" << F::BadPort;
    QTest::newRow("port not a number") << "127.0.0.1:3x" << F::BadPort;
    QTest::newRow("empty port") << "127.0.0.1:" << F::BadPort;
    // A port with nothing before it fails as NoNameBeforePort, not as an empty host.
    QTest::newRow("port without host") << ":%1" << F::NoNameBeforePort;
    // Brackets may hold only IPv6 addresses, so an IPv4 address inside them fails.
    QTest::newRow("IPv4 in brackets") << "[127.0.0.1]:%1" << F::NotIPv6InBrackets;
    QTest::newRow("unclosed bracket") << "[::1" << F::BadBrackets;
    // Only a.b.c.d with decimal parts is an address; the system reads most of these as
    // 127.0.0.1 (octal and hex included) and would send the rest to DNS as names.
    QTest::newRow("short form 127.1") << "127.1" << F::NotDottedQuad;
    QTest::newRow("short form 127.0.1 with port") << "127.0.1:%1" << F::NotDottedQuad;
    QTest::newRow("octal 0177.0.0.1 with port") << "0177.0.0.1:%1" << F::NotDottedQuad;
    // Not a dotted quad however many leading zeros there are. The part's length is no excuse to
    // read it as a number.
    QTest::newRow("octal part longer than three digits") << "0000000177.0.0.1" << F::NotDottedQuad;
    QTest::newRow("hex 0x7f.0.0.1") << "0x7f.0.0.1" << F::NotDottedQuad;
    QTest::newRow("hex 0X7F.1, capitals") << "0X7F.1" << F::NotDottedQuad;
    QTest::newRow("one number 2130706433") << "2130706433" << F::NotDottedQuad;
    QTest::newRow("one hex number 0x7f000001") << "0x7f000001" << F::NotDottedQuad;
    // A trailing dot is allowed after a name but not after an address.
    QTest::newRow("dotted quad with a trailing dot") << "127.0.0.1." << F::NotDottedQuad;
    QTest::newRow("five parts") << "127.0.0.0.1" << F::NotDottedQuad;
    QTest::newRow("part over 255") << "127.0.0.256" << F::NotDottedQuad;
    // Full-width digits are read as ASCII first, so this fails as the short form 127.1.
    QTest::newRow("full-width short form") << QStringLiteral("１２７．１") << F::NotDottedQuad;
    // RFC 1035's limits, measured on the ASCII form the resolver is given.
    QTest::newRow("254 characters") << NameOfLength(254) << F::NameTooLong;
    QTest::newRow("308 characters of valid labels") << NameOfLength(308) << F::NameTooLong;
    // A million characters must still fail with a plain kind, quickly. The time check in
    // badHostNeverConnects applies to this row too.
    QTest::newRow("1,000,000 characters of valid labels")
        << NameOfLength(1'000'000) << F::NameTooLong;
    QTest::newRow("too long, with port")
        << NameOfLength(308) + QStringLiteral(":%1") << F::NameTooLong;
    // One letter past the 63-letter label accepted in namesAreLookedUp.
    QTest::newRow("label of 64 characters")
        << QString(64, u'a') + QStringLiteral(".example") << F::NameTooLong;
    // 22 labels give 65 characters as typed but 263 in ASCII, so it is the ASCII length that is
    // too long.
    QTest::newRow("65 Japanese characters, 263 in ASCII") << JapaneseName(22) << F::NameTooLong;
    // Characters nobody sees that would send the query to another name.
    QTest::newRow("zero-width joiner in a label")
        << QStringLiteral("ntp\u200D.example.com") << F::InvisibleCharacter;
    QTest::newRow("zero-width joiner, with port")
        << QStringLiteral("ntp\u200D.example.com:%1") << F::InvisibleCharacter;
    // With no virama before it, the same joiner that namesAreLookedUp accepts is refused.
    QTest::newRow("zero-width joiner after a consonant, no virama")
        << QStringLiteral("\u0915\u200D\u0937.example") << F::InvisibleCharacter;
    QTest::newRow("zero-width non-joiner between Latin letters")
        << QStringLiteral("nt\u200Cp.example.com") << F::InvisibleCharacter;
    QTest::newRow("right-to-left override")
        << QStringLiteral("ntp\u202E.example.com") << F::InvisibleCharacter;
    QTest::newRow("left-to-right mark at the end")
        << QStringLiteral("ntp.example.com\u200E") << F::InvisibleCharacter;
    // The xn-- form of a name with a joiner is refused as a bad name, so the check cannot be
    // bypassed by typing the encoded form.
    QTest::newRow("joiner typed in its ASCII form") << "xn--ntp-gn0a.example.com" << F::BadName;
    QTest::newRow("underscore") << "_ntp._tcp.example.com" << F::BadName;
    // Addresses no server answers from.
    QTest::newRow("broadcast") << "255.255.255.255" << F::Broadcast;
    QTest::newRow("broadcast with port") << "255.255.255.255:%1" << F::Broadcast;
    QTest::newRow("broadcast mapped to IPv6") << "[::ffff:255.255.255.255]:%1" << F::Broadcast;
    // Multicast is refused in IPv4, in IPv6, and as IPv4 mapped into IPv6.
    QTest::newRow("IPv4 multicast") << "224.0.0.1" << F::Multicast;
    QTest::newRow("IPv4 multicast with port") << "239.255.255.250:%1" << F::Multicast;
    QTest::newRow("IPv6 multicast") << "ff02::1" << F::Multicast;
    QTest::newRow("IPv6 multicast in brackets with port") << "[ff02::1]:%1" << F::Multicast;
    QTest::newRow("IPv4 multicast mapped to IPv6") << "::ffff:224.0.0.1" << F::Multicast;
    // A scope names an interface of this machine, by name or index.
    QTest::newRow("scope that is a path") << "[fe80::1%../../x]:%1" << F::UnknownScope;
    QTest::newRow("scope of no interface") << "fe80::1%no-such-interface" << F::UnknownScope;
    QTest::newRow("scope of no interface index") << "[fe80::1%99999]:%1" << F::UnknownScope;
}

// The resolver answers the loopback address, so a row that slipped past the checks would show up
// as a lookup or as a connection to the server.
void tst_NMTime::badHostNeverConnects()
{
    QFETCH(QString, host);
    QFETCH(TSockFailure, failure);
    TScriptedTimeServer server;
    server.SetScript({.Value = kAnswer});
    TNMTime client;
    Aim(client, host, server.Port(), kShortTimeOutMs);
    // Refused before any lookup; one that slips through reaches the live server, not DNS.
    auto lookups = std::make_shared<std::atomic<int>>(0);
    client.Resolver = [lookups](const QString &) {
        ++*lookups;
        return QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)};
    };
    const TSignalLog log(client);

    const TOutcome outcome = Query(client);
    QVERIFY2(!outcome.Value, outcome.Describe());
    // Checked on every row, including the million-character name.
    QVERIFY2(outcome.Ms < kShortTimeOutMs + kLateMs, outcome.Describe());
    QVERIFY2(outcome.Failure == failure, outcome.Describe());
    // An empty event list means no OnConnect and no OnDisconnect.
    QCOMPARE(log.Events(), QStringList());
    QCOMPARE(server.Connections(), 0);
    QCOMPARE(lookups->load(), 0);
}

// The same refusal through a literal address, a looked-up name, and an IPv6 literal.
void tst_NMTime::refusedFailsPromptly_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("IPv4 literal") << "127.0.0.1:%1";
    QTest::newRow("name") << "localhost:%1";
    QTest::newRow("IPv6 literal") << "[::1]:%1";
}

// Port in the host points at an unused port; the client's Port is set to 37 and must be ignored.
void tst_NMTime::refusedFailsPromptly()
{
    QFETCH(QString, host);
    TNMTime client;
    // arg here fills the port into the host before Aim. Aim then finds no %1 left.
    Aim(client, host.arg(TScriptedTimeServer::UnusedPort()), TNMTime::kTimePort, kPatientTimeOutMs);
    const TSignalLog log(client);

    const TOutcome outcome = Query(client);
    QVERIFY2(!outcome.Value, outcome.Describe());
    // A refusal is reported by the system, so it must arrive well before the 2000 ms time-out.
    QVERIFY2(outcome.Ms < kPromptMs, outcome.Describe());
    QVERIFY2(outcome.Failure == TSockFailure::Refused, outcome.Describe());
    QCOMPARE(log.Events(), QStringList());
}

// A listener whose backlog is full lets a connection hang unanswered. The query must end at its
// own time-out, with ConnectTimedOut.
void tst_NMTime::silentAddressFailsAtTimeOut()
{
    const TSilentListener listener;
    // Some systems answer anyway; there the row is skipped.
    if (!listener.IsSilent())
        QSKIP("this system answers connections beyond a full backlog");
    TNMTime client;
    Aim(client, QStringLiteral("127.0.0.1"), listener.Port(), kShortTimeOutMs);
    const TSignalLog log(client);

    const TOutcome outcome = Query(client);
    QVERIFY2(!outcome.Value, outcome.Describe());
    QVERIFY2(outcome.Ms >= kShortTimeOutMs - kEarlyMs, outcome.Describe());
    QVERIFY2(outcome.Ms < kShortTimeOutMs + kLateMs, outcome.Describe());
    QVERIFY2(outcome.Failure == TSockFailure::ConnectTimedOut, outcome.Describe());
    // No OnConnect, because no connection was ever made.
    QCOMPARE(log.Events(), QStringList());
}

// The first address's family goes first and the two families alternate; once one runs out, the
// rest of the other follows in the resolver's order.
void tst_NMTime::attemptOrder_data()
{
    QTest::addColumn<QStringList>("resolved");
    QTest::addColumn<QStringList>("attempts");
    QTest::newRow("one address") << QStringList{"192.0.2.1"} << QStringList{"192.0.2.1"};
    // Four addresses, two per family: 6a, 6b, 4a, 4b are tried as 6a, 4a, 6b, 4b.
    QTest::newRow("IPv6 first, families take turns")
        << QStringList{"2001:db8::1", "2001:db8::2", "192.0.2.1", "192.0.2.2"}
        << QStringList{"2001:db8::1", "192.0.2.1", "2001:db8::2", "192.0.2.2"};
    QTest::newRow("IPv4 first, families take turns")
        << QStringList{"192.0.2.1", "192.0.2.2", "2001:db8::1"}
        << QStringList{"192.0.2.1", "2001:db8::1", "192.0.2.2"};
    QTest::newRow("the longer family's rest keeps its order")
        << QStringList{"2001:db8::1", "192.0.2.1", "2001:db8::2", "2001:db8::3"}
        << QStringList{"2001:db8::1", "192.0.2.1", "2001:db8::2", "2001:db8::3"};
    QTest::newRow("one family only, resolver's order")
        << QStringList{"192.0.2.3", "192.0.2.1", "192.0.2.2"}
        << QStringList{"192.0.2.3", "192.0.2.1", "192.0.2.2"};
    QTest::newRow("IPv4-mapped counts as IPv6")
        << QStringList{"::ffff:192.0.2.1", "::ffff:192.0.2.2", "192.0.2.3"}
        << QStringList{"::ffff:192.0.2.1", "192.0.2.3", "::ffff:192.0.2.2"};
}

// Tests AttemptOrder alone, with no socket and no resolver. Comparing toString output makes a
// wrong order readable in the failure message.
void tst_NMTime::attemptOrder()
{
    QFETCH(QStringList, resolved);
    QFETCH(QStringList, attempts);
    QList<QHostAddress> addresses;
    for (const QString &text : resolved)
        addresses << QHostAddress(text);
    QStringList order;
    for (const QHostAddress &address : AttemptOrder(addresses))
        order << address.toString();
    QCOMPARE(order, attempts);
}

// minMs and maxMs bound the query's whole duration. With silent addresses, the next attempt starts
// only after the attempt delay.
void tst_NMTime::namedServer_data()
{
    // The roles of TNamedPeers, in the resolver's order; no failure: it answers.
    QTest::addColumn<QStringList>("roles");
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<qint64>("minMs");
    QTest::addColumn<qint64>("maxMs");
    QTest::addColumn<std::optional<TSockFailure>>("failure");
    const std::optional<TSockFailure> answers;
    const qint64 delay = kAttemptDelayMs;
    // The second address starts after one delay. The answer must arrive between the delay minus 30
    // ms and the delay plus 250 ms.
    QTest::newRow("silent, then one that answers: the second starts after the delay")
        << QStringList{"silent", "server"} << kPatientTimeOutMs << delay - kEarlyMs
        << delay + kPromptMs << answers;
    // Two silent addresses push the answer past two delays.
    QTest::newRow("two silent, then one that answers")
        << QStringList{"silent", "silent", "server"} << kPatientTimeOutMs << 2 * delay - kEarlyMs
        << 2 * delay + kPromptMs << answers;
    // A refusal ends its attempt, so the next starts at once. The whole query stays under 100 ms.
    QTest::newRow("refused, then one that answers: the next starts at once")
        << QStringList{"refused", "refused", "server"} << kPatientTimeOutMs << qint64(0)
        << kAtOnceMs << answers;
    // One 300 ms time-out covers all three attempts together, not 300 ms each.
    QTest::newRow("all silent: one time-out for all")
        << QStringList{"silent", "silent", "silent"} << kShortTimeOutMs
        << kShortTimeOutMs - kEarlyMs << kShortTimeOutMs + kLateMs
        << std::optional(TSockFailure::ConnectTimedOut);
    QTest::newRow("all refused") << QStringList{"refused", "refused"} << kPatientTimeOutMs
                                 << qint64(0) << kAtOnceMs << std::optional(TSockFailure::Refused);
    // Unspecified addresses are skipped with no attempt, so the server is reached at once.
    QTest::newRow("unspecified addresses are passed over")
        << QStringList{"0.0.0.0", "::", "::ffff:0.0.0.0", "server"} << kPatientTimeOutMs
        << qint64(0) << kAtOnceMs << answers;
    // When nothing else resolves, the failure is OnlyUnspecified, not a connect failure.
    QTest::newRow("nothing but unspecified addresses")
        << QStringList{"0.0.0.0", "::", "::ffff:0.0.0.0"} << kPatientTimeOutMs << qint64(0)
        << kAtOnceMs << std::optional(TSockFailure::OnlyUnspecified);
    // An empty answer from the resolver is CannotResolve.
    QTest::newRow("no address") << QStringList{} << kPatientTimeOutMs << qint64(0) << kAtOnceMs
                                << std::optional(TSockFailure::CannotResolve);
}

// Stages the roles, asks for kTestName, and checks the timing. Then it checks either the single
// winning connection or the failure text.
void tst_NMTime::namedServer()
{
    QFETCH(QStringList, roles);
    QFETCH(int, timeOut);
    QFETCH(qint64, minMs);
    QFETCH(qint64, maxMs);
    QFETCH(std::optional<TSockFailure>, failure);
    TNamedPeers peers(roles);
    // IsReady is false if a silent listener could not be made silent or the server is not
    // listening.
    if (!peers.IsReady())
        QSKIP("this system cannot stage these addresses on loopback");
    TNMTime client;
    client.Resolver = peers.Resolver();
    Aim(client, kTestName, peers.Server().Port(), timeOut);
    const TSignalLog log(client);

    const TOutcome outcome = Query(client);
    QVERIFY2(outcome.Ms >= minMs && outcome.Ms < maxMs, outcome.Describe());
    if (!failure) {
        QVERIFY2(outcome.Value == kAnswer, outcome.Describe());
        // One OnConnect, for the winner; the attempts that lost say nothing.
        QCOMPARE(log.Events(), kConnectThenDisconnect);
        // Addresses that lost never reach this server, so it counts exactly one connection.
        QCOMPARE(peers.Server().Connections(), 1);
    } else {
        QVERIFY2(!outcome.Value, outcome.Describe());
        QVERIFY2(outcome.Failure == failure, outcome.Describe());
        // The failure names the host as it was typed, not one of the addresses.
        QVERIFY2(outcome.Error.contains(kTestName), outcome.Describe());
        QCOMPARE(log.Events(), QStringList());
    }
}

// Both listeners start silent. The first answers kWakeAfter after it was asked, which is 100 ms
// after the second attempt began.
void tst_NMTime::earlierAttemptKeepsRunningAfterTheNextStarts()
{
    // The first address wakes after the next attempt has started; the second never does.
    constexpr quint8 kLateHost = 30;
    constexpr quint8 kSilentHost = 31;
    constexpr auto kWakeAfter = std::chrono::milliseconds(kAttemptDelayMs + 100);
    TSilentListener late(kLateHost);
    // The second listener shares the first one's port, so a single Port serves both addresses.
    const TSilentListener silent(kSilentHost, late.Port());
    if (!late.IsSilent() || !silent.IsSilent())
        QSKIP("this system answers connections beyond a full backlog");
    // After kWakeAfter, the first listener accepts and sends kAnswer.
    late.AnswerAfter(kWakeAfter, kAnswer);
    TNMTime client;
    client.Resolver = [](const QString &) {
        return QList<QHostAddress>{Loopback(kLateHost), Loopback(kSilentHost)};
    };
    Aim(client, kTestName, late.Port(), kPatientTimeOutMs);
    const TSignalLog log(client);

    const TOutcome outcome = Query(client);
    QVERIFY2(outcome.Value == kAnswer, outcome.Describe());
    // The answer cannot come before the first listener wakes, so it is the first attempt, still
    // running, that won.
    QVERIFY2(outcome.Ms >= kWakeAfter.count(), outcome.Describe());
    QCOMPARE(log.Events(), kConnectThenDisconnect);
}

// A 600 ms lookup against a 300 ms time-out: the query fails as LookupTimedOut.
void tst_NMTime::lookupTimesOutAndItsLateAnswerIsDropped()
{
    TNamedPeers refusing({"refused"});
    TNamedPeers answering({"server"});
    TNMTime client;
    Aim(client, kTestName, answering.Server().Port(), kShortTimeOutMs);
    client.Resolver = [wrong = refusing.Resolver()](const QString &name) {
        // Sleeps for twice the time-out, so the query always gives up first.
        std::this_thread::sleep_for(kSlowLookup);
        return wrong(name);
    };
    const TOutcome slow = Query(client);
    QVERIFY2(!slow.Value, slow.Describe());
    QVERIFY2(slow.Ms >= kShortTimeOutMs - kEarlyMs && slow.Ms < kShortTimeOutMs + kLateMs,
             slow.Describe());
    QVERIFY2(slow.Failure == TSockFailure::LookupTimedOut, slow.Describe());

    // The next lookup is still out when the abandoned one answers with a refusing address.
    client.Resolver = [right = answering.Resolver()](const QString &name) {
        std::this_thread::sleep_for(kSlowLookup);
        return right(name);
    };
    // Long enough for this query's own 600 ms lookup and the connection after it.
    client.TimeOut = kPatientTimeOutMs;
    const TOutcome next = Query(client);
    QVERIFY2(next.Value == kAnswer, next.Describe());
}

// With the default rules, a refused query logs nothing. With info enabled, it logs two lines: the
// system's text and then the cause the user sees.
void tst_NMTime::causesAreLoggedOnlyWhenAsked()
{
    const TLogCapture log(lcNet().categoryName());
    // Runs on every exit from the test, including a failed check, so the info rule does not leak
    // into later tests.
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    TNMTime client;
    Aim(client, QStringLiteral("127.0.0.1:%1"), TScriptedTimeServer::UnusedPort(),
        kPatientTimeOutMs);

    const TOutcome quiet = Query(client);
    QVERIFY2(!quiet.Value, quiet.Describe());
    QCOMPARE(log.Texts(), QStringList());

    // Only info for this category is switched on. The first query, made before this, ran under the
    // default rules.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.net.info=true"));
    const TOutcome told = Query(client);
    const QStringList logged = log.Texts();
    // The system's own (English) wording is logged beside the cause, never inside it.
    QCOMPARE(logged.size(), 2);
    // The last logged line is exactly the cause the query reported.
    QCOMPARE(logged.last(), told.Error);
    QVERIFY2(!logged.first().contains(told.Error), qPrintable(logged.join(u'\n')));
    // No Latin letters in the cause itself shows that none of the system's English text leaked
    // into it.
    QVERIFY2(!told.Error.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), told.Describe());
}

// A timer on the GUI thread must keep firing during a query, which would not happen if the query
// blocked the thread.
void tst_NMTime::timersKeepFiringDuringQuery()
{
    // Four bytes with a pause between each: three 100 ms pauses, so about 300 ms.
    constexpr int kPauseMs = 100; // three pauses: the answer takes about 300 ms
    constexpr int kTickMs = 20;
    // At 20 ms a tick, about 15 are due in 300 ms. Five leaves room for a busy machine but is more
    // than a blocked thread would get.
    constexpr int kMinTicks = 5; // about 15 are due; a blocked thread gets one at most
    TScriptedTimeServer server;
    server.SetScript({.PauseMs = kPauseMs, .Value = kAnswer});
    TNMTime client;
    Aim(client, QStringLiteral("127.0.0.1"), server.Port(), kPatientTimeOutMs);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&ticks] { ++ticks; });
    ticker.start(kTickMs);
    const TOutcome outcome = Query(client);
    ticker.stop();

    QVERIFY2(outcome.Value == kAnswer, outcome.Describe());
    QVERIFY2(ticks >= kMinTicks, QByteArray::number(ticks));
}

// A click during the first query must be refused at once and must leave the first query running.
void tst_NMTime::secondQueryIsRefusedWhileOneRuns()
{
    constexpr int kPauseMs = 100;
    // The first answer takes about 300 ms, so a click at 50 ms falls inside its read.
    constexpr int kClickAfterMs = 50; // inside the first query's read
    TScriptedTimeServer server;
    server.SetScript({.PauseMs = kPauseMs, .Value = kAnswer});
    TNMTime client;
    Aim(client, QStringLiteral("127.0.0.1"), server.Port(), kPatientTimeOutMs);
    const TSignalLog log(client);

    // What a click handled during the wait does: query, and Disconnect on failure.
    std::optional<TOutcome> second;
    bool busyAtClick = false;
    // Fires only if the first Query lets the event loop run while it waits.
    QTimer::singleShot(kClickAfterMs, &client, [&] {
        busyAtClick = client.Busy();
        second = Query(client);
        if (!second->Value)
            client.Disconnect();
    });
    const TOutcome first = Query(client);

    QVERIFY(busyAtClick);
    QVERIFY(second);
    QVERIFY2(!second->Value, second->Describe());
    // The refusal does not wait for anything, so it is under 50 ms.
    QVERIFY2(second->Ms < kClickAfterMs, second->Describe());
    QVERIFY2(second->Failure == TSockFailure::StillRunning, second->Describe());
    QVERIFY2(first.Value == kAnswer, first.Describe());
    // The refused click made no connection of its own.
    QCOMPARE(server.Connections(), 1);
    // The refused caller's Disconnect leaves the running query alone, signal included.
    QCOMPARE(log.Events(), kConnectThenDisconnect);
    QVERIFY(!client.Busy());
}

// The query is started from the event loop, and quit is called 100 ms into an answer that would
// take 600 ms.
void tst_NMTime::quittingEndsQueryWithoutValue()
{
    constexpr int kPauseMs = 200; // the whole answer would take 600 ms
    constexpr int kQuitAfterMs = 100;
    TScriptedTimeServer server;
    server.SetScript({.PauseMs = kPauseMs, .Value = kAnswer});
    TNMTime client;
    Aim(client, QStringLiteral("127.0.0.1"), server.Port(), kPatientTimeOutMs);

    // As in the program: the query starts from the main loop and the user quits.
    std::optional<TOutcome> outcome;
    // Posted with a zero delay, so the query runs inside exec as it would from the form.
    QTimer::singleShot(0, &client, [&] { outcome = Query(client); });
    QTimer::singleShot(kQuitAfterMs, &QCoreApplication::quit);
    // Returns once the loop has quit. The lambda has finished by then, so outcome is set.
    QCoreApplication::exec();

    QVERIFY(outcome);
    QVERIFY2(!outcome->Value, outcome->Describe());
    // The query must end within 250 ms of the quit, well before the 600 ms answer.
    QVERIFY2(outcome->Ms < kQuitAfterMs + kPromptMs, outcome->Describe());
    QVERIFY2(outcome->Failure == TSockFailure::Interrupted, outcome->Describe());
    QVERIFY(!client.Busy());
}

// The reset case with one address and with a name resolving to two.
void tst_NMTime::resetDuringHandshakeIsOneConnectionPerAddress_data()
{
    QTest::addColumn<int>("addresses");
    QTest::newRow("one address") << 1;
    QTest::newRow("a name with two addresses") << 2;
}

// Each server resets every connection it accepts, and the busy window makes the reset arrive
// before the client looks. Each query must connect once per address, never retrying.
void tst_NMTime::resetDuringHandshakeIsOneConnectionPerAddress()
{
    QFETCH(int, addresses);
    constexpr int kQueries = 20;
    std::vector<std::unique_ptr<TScriptedTimeServer>> servers;
    QList<TScriptedTimeServer *> watched;
    QList<QHostAddress> resolved;
    // Port 0 for the first server; each later server is built with the first one's port, so one
    // Port reaches them all.
    quint16 port = 0;
    for (int i = 0; i < addresses; ++i) {
        // Loopback(2) and Loopback(3), away from the host numbers TNamedPeers uses.
        const QString address = Loopback(quint8(2 + i)).toString();
        servers.push_back(
            std::make_unique<TScriptedTimeServer>(address.toLatin1().constData(), port));
        if (!servers.back()->IsListening())
            QSKIP("no such loopback address here");
        servers.back()->SetScript({.Bytes = 0, .Ending = TEnding::Reset});
        port = servers.back()->Port();
        watched << servers.back().get();
        resolved << QHostAddress(address);
    }
    TNMTime client;
    client.Resolver = [resolved](const QString &) { return resolved; };
    Aim(client, kTestName, port, kShortTimeOutMs);
    const TBusyWindow busy(watched);

    for (int query = 1; query <= kQueries; ++query) {
        const TOutcome outcome = Query(client);
        // After query n, every server must have counted exactly n connections; one retry would
        // show as n + 1.
        for (const TScriptedTimeServer *server : watched)
            QCOMPARE(server->Connections(), query);
        QVERIFY2(!outcome.Value, outcome.Describe());
        QVERIFY2(outcome.Failure == TSockFailure::Reset, outcome.Describe());
    }
}

// Each row pairs a failure's message with key words of its kind and with the host text it must
// quote.
void tst_NMTime::causeSentences_data()
{
    // What the user reads: the kind's key words and the server as it was named.
    QTest::addColumn<TSockFailure>("failure");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("keyWords");
    using F = TSockFailure;
    // Each row is named after its key words and takes its sentence from the error object. The same
    // SockFailure builders as the component are used.
    const auto row = [](const char *keyWords, const QString &server, const ESockError &error) {
        QTest::newRow(keyWords) << error.Kind() << error.Message() << server
                                << QString::fromUtf8(keyWords);
    };
    const QString named = kTestName;
    const QString address = QStringLiteral("127.0.0.1");
    // NoServer has no host, and every string contains the empty one, so the server check passes
    // without it.
    row("指定されていません", QString(), SockFailure(F::NoServer));
    row("ポート番号が正しくありません", "127.0.0.1:0", SockFailure(F::BadPort, "127.0.0.1:0"));
    row("角かっこ [ ] の書き方", "[::1", SockFailure(F::BadBrackets, "[::1"));
    row("IPv6 アドレスではありません", "[127.0.0.1]",
        SockFailure(F::NotIPv6InBrackets, "[127.0.0.1]"));
    row("ポート番号の前にサーバ名がありません", ":37", SockFailure(F::NoNameBeforePort, ":37"));
    row("未指定アドレスのため", "0.0.0.0", SockFailure(F::Unspecified, "0.0.0.0"));
    row("アドレスの書き方が正しくありません", "127.1", SockFailure(F::NotDottedQuad, "127.1"));
    row("長すぎます", "a.example", SockFailure(F::NameTooLong, "a.example"));
    row("目に見えない文字", "a.example", SockFailure(F::InvisibleCharacter, "a.example"));
    row("ブロードキャストアドレス", "255.255.255.255",
        SockFailure(F::Broadcast, "255.255.255.255"));
    row("マルチキャストアドレス", "224.0.0.1", SockFailure(F::Multicast, "224.0.0.1"));
    row("ネットワークインターフェース", "fe80::1%x", SockFailure(F::UnknownScope, "fe80::1%x"));
    row("ホスト名として正しくありません", "a b", SockFailure(F::BadName, "a b"));
    row("名前を解決できません", named, SockFailure(F::CannotResolve, named));
    row("未指定アドレスにしか解決されず", named, SockFailure(F::OnlyUnspecified, named));
    // Time-outs appear in seconds: 300 ms as 0.3, 5 s as 5, 2500 ms as 2.5.
    row("名前解決が 0.3 秒以内に終わりませんでした", named,
        SockFailure(F::LookupTimedOut, named, 300ms));
    row("接続を拒否されました", address, SockFailure(F::Refused, address));
    row("ネットワークに到達できません", address, SockFailure(F::Unreachable, address));
    row("接続が許可されていません", address, SockFailure(F::NotPermitted, address));
    row("この種類のアドレスを使えません", address, SockFailure(F::UnsupportedAddress, address));
    row("に接続できません", address, SockFailure(F::CannotConnect, address));
    row("接続が 5 秒以内に確立しませんでした", address,
        SockFailure(F::ConnectTimedOut, address, 5s));
    row("接続がリセットされました", address, SockFailure(F::Reset, address));
    // A short answer quotes the bytes received and the four needed.
    row("3 バイト（必要なのは 4 バイト）", address, SockFailure(F::ShortAnswer, address, 3, 4));
    row("応答が 2.5 秒以内にありませんでした", address,
        SockFailure(F::AnswerTimedOut, address, 2500ms));
    row("まだ終わっていません", named, SockFailure(F::StillRunning, named));
    row("終了のため", named, SockFailure(F::Interrupted, named));
}

// Checks each sentence for its key words, the server, exactly one sentence end, and no %-digit
// placeholder left unfilled.
void tst_NMTime::causeSentences()
{
    QFETCH(QString, sentence);
    QFETCH(QString, server);
    QFETCH(QString, keyWords);
    QVERIFY2(sentence.contains(keyWords), qPrintable(sentence));
    QVERIFY2(sentence.contains(server), qPrintable(sentence));
    // One sentence, every placeholder filled.
    QVERIFY2(sentence.endsWith(u'。') && sentence.count(u'。') == 1, qPrintable(sentence));
    // A %1 left in the text would show the placeholder was never filled with an argument.
    QVERIFY2(!sentence.contains(QRegularExpression(QStringLiteral("%\\d"))), qPrintable(sentence));
}

// A long host is quoted as its first 64 characters plus an ellipsis, counted by code point.
// Invisible characters are shown as their codes.
void tst_NMTime::causeQuotesTheStartOfLongText_data()
{
    // quote: what the cause shows of the typed text between its 「 」.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("quote");
    const QString sixtyThree(63, u'a');
    // 30,000 a's are quoted as 64 a's and an ellipsis.
    QTest::newRow("30,000 characters: the first 64 and an ellipsis")
        << QString(30'000, u'a') << sixtyThree + QStringLiteral("a…");
    // Exactly 64 characters are quoted whole, with no ellipsis.
    QTest::newRow("64 characters: all of them") << sixtyThree + u' ' << sixtyThree + u' ';
    QTest::newRow("65 characters")
        << sixtyThree + QStringLiteral(" b") << sixtyThree + QStringLiteral(" …");
    // The emoji is two UTF-16 units but one character, so with 63 letters it makes 64 and the
    // ellipsis follows it.
    QTest::newRow("a character outside the BMP is one character")
        << sixtyThree + QStringLiteral("\U0001F600 b")
        << sixtyThree + QStringLiteral("\U0001F600…");
    // A direction control would turn the rest of the sentence around.
    QTest::newRow("invisible characters by their code")
        << QStringLiteral("ntp\u202E.exa\u200Dmple.com")
        << QStringLiteral("ntp<U+202E>.exa<U+200D>mple.com");
}

// Any failure will do here; only the quote inside 「 」 is checked.
void tst_NMTime::causeQuotesTheStartOfLongText()
{
    QFETCH(QString, host);
    QFETCH(QString, quote);
    TNMTime client;
    Aim(client, host, TScriptedTimeServer::UnusedPort(), kShortTimeOutMs);
    // The resolver answers nothing, so a host that reaches a lookup still fails without a
    // connection.
    client.Resolver = [](const QString &) { return QList<QHostAddress>{}; };

    const TOutcome outcome = Query(client);
    // Describe is cut to 300 characters so the 30,000-character row does not flood the output.
    QVERIFY2(outcome.Failure, outcome.Describe().left(300));
    QVERIFY2(outcome.Error.contains(u'「' + quote + u'」'), outcome.Describe().left(300));
}

// Every kind from 0 through Interrupted must have its own sentence. The set has as many members as
// there are kinds only when no two sentences coincide.
void tst_NMTime::eachKindHasItsOwnSentence()
{
    constexpr int kKinds = int(TSockFailure::Interrupted) + 1;
    QSet<QString> sentences;
    for (int kind = 0; kind < kKinds; ++kind)
        sentences.insert(QString::fromUtf8(SockCauseText(TSockFailure(kind))));
    QCOMPARE(sentences.size(), kKinds);
}

// Builds the application object and runs every slot in declaration order.
QTEST_MAIN(tst_NMTime)
#include "tst_nmtime.moc"
