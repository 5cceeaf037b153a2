// The client against independent peers: xinetd's built-in time service must
// agree with the machine's clock, and rdate must read the scripted server's
// answers, whole or short, the way the client does.

#include "NMTime.h"
#include "ScriptedTimeServer.h"
#include "ToolPath.h"
#include "XinetdTimeService.h"

#include <QDateTime>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

constexpr int kPeerTimeOutMs = 2000; // real daemons: no reason to be tight
constexpr int kRdateRunTimeOutMs = 10000;
constexpr qint64 kClockToleranceSecs = 2;

quint32 ServerSecondsOf(const QDateTime &utc)
{
    // Adds the 1900-to-1970 offset in 64 bits and then converts to quint32, which wraps modulo
    // 2^32, so instants from the 2036 wrap onward come out small.
    return static_cast<quint32>(utc.toSecsSinceEpoch() + quorvel::kSecondsFrom1900To1970);
}

QDateTime FromServerSeconds(quint32 value)
{
    // Widening to qint64 before the subtraction keeps small values as dates before 1970 instead of
    // wrapping; 0xFFFFFFFF gives the last second before the 2036 wrap.
    return QDateTime::fromSecsSinceEpoch(qint64(value) - quorvel::kSecondsFrom1900To1970, Qt::UTC);
}

// rdate prints ctime's form, "Thu Feb  7 06:28:15 UTC 2036", under LC_ALL=C TZ=UTC.
QDateTime ParseRdate(const QString &output)
{
    // Static, so the pattern is compiled once. It finds the date anywhere in the output, and " +"
    // accepts ctime's two spaces before a one-digit day, as in "Feb  7".
    static const QRegularExpression date(
        QStringLiteral(R"(\w{3} \w{3} +\d{1,2} \d\d:\d\d:\d\d UTC \d{4})"));
    const QRegularExpressionMatch match = date.match(output);
    if (!match.hasMatch())
        return {};
    // simplified() collapses those two spaces into one, so the single-space format with "d" also
    // reads "Feb 7".
    const QDateTime parsed = QLocale::c().toDateTime(
        match.captured().simplified(), QStringLiteral("ddd MMM d HH:mm:ss 'UTC' yyyy"));
    // The result is rebuilt in UTC so it compares equal to FromServerSeconds' value; a failed
    // match or parse yields a null QDateTime, which fails the later QCOMPARE.
    return parsed.isValid() ? QDateTime(parsed.date(), parsed.time(), Qt::UTC) : QDateTime();
}

} // namespace

class tst_TimePeers : public QObject
{
    Q_OBJECT

private slots:
    void xinetdAnswersTheMachineTime();
    void rdateReadsAsWeDo_data();
    void rdateReadsAsWeDo();
};

void tst_TimePeers::xinetdAnswersTheMachineTime()
{
    if (TXinetdTimeService::Executable().isEmpty())
        QSKIP("xinetd is not installed");
    TXinetdTimeService xinetd;
    QVERIFY2(xinetd.Start(), qPrintable(xinetd.ErrorString()));
    TNMTime client;
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = xinetd.Port();
    client.TimeOut = kPeerTimeOutMs;

    // The reading from before the query and the one after bracket it; with the slack, the answer
    // must lie in [before-2, after+2] seconds.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const quint32 value = client.TimeInt();
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    // The subtraction is done in 64 bits, so a value below the 1970 offset gives a negative result
    // rather than a huge unsigned one.
    const qint64 unixSeconds = qint64(value) - quorvel::kSecondsFrom1900To1970;
    QVERIFY2(
        unixSeconds >= before - kClockToleranceSecs && unixSeconds <= after + kClockToleranceSecs,
        qPrintable(QStringLiteral("xinetd says %1, the clock %2")
                       .arg(FromServerSeconds(value).toString(Qt::ISODate),
                            QDateTime::fromSecsSinceEpoch(before, Qt::UTC).toString(Qt::ISODate))));
}

void tst_TimePeers::rdateReadsAsWeDo_data()
{
    const quint32 leapDay =
        ServerSecondsOf(QDateTime(QDate(2024, 2, 29), QTime(12, 34, 56), Qt::UTC));
    QTest::addColumn<TScriptedTimeServer::TScript>("script");
    QTest::addColumn<bool>("complete");
    QTest::newRow("leap day 2024") << TScriptedTimeServer::TScript{.Value = leapDay} << true;
    // All 32 bits set: a reader that takes the value as signed would show a date before 1900.
    QTest::newRow("last second before the 2036 wrap")
        << TScriptedTimeServer::TScript{.Value = 0xFFFFFFFFu} << true;
    // The server sends only Bytes of the value's four bytes and closes, so both rdate and the
    // client must fail.
    QTest::newRow("three bytes then close")
        << TScriptedTimeServer::TScript{.Bytes = 3, .Value = leapDay} << false;
    QTest::newRow("nothing then close") << TScriptedTimeServer::TScript{.Bytes = 0} << false;
}

void tst_TimePeers::rdateReadsAsWeDo()
{
    QFETCH(TScriptedTimeServer::TScript, script);
    QFETCH(bool, complete);
    const QString rdate = FindTool(QStringLiteral("rdate"));
    if (rdate.isEmpty())
        QSKIP("rdate is not installed");
    TScriptedTimeServer server;
    server.SetScript(script);

    // -p only prints; it never sets the clock.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL=C and TZ=UTC pin rdate's output to the English, UTC form that ParseRdate expects.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    process.setProcessEnvironment(environment);
    process.start(rdate, {QStringLiteral("-p"), QStringLiteral("-o"),
                          QString::number(server.Port()), QStringLiteral("127.0.0.1")});
    // waitForFinished returns false when rdate does not finish within 10 s or does not start.
    QVERIFY2(process.waitForFinished(kRdateRunTimeOutMs), qPrintable(process.errorString()));
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    // A crash counts as not read, like a nonzero exit code.
    const bool rdateRead = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    QCOMPARE(rdateRead, complete);

    TNMTime client;
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = server.Port();
    client.TimeOut = kPeerTimeOutMs;
    // For short answers the client must throw ESockError rather than return a partial value.
    if (!complete) {
        QVERIFY_THROWS_EXCEPTION(ESockError, client.TimeInt());
        return;
    }
    QCOMPARE(ParseRdate(output), FromServerSeconds(*script.Value));
    QCOMPARE(client.TimeInt(), *script.Value);
    // Checked last, so a full answer that rdate also complains about on stderr fails with its
    // message.
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
}

QTEST_MAIN(tst_TimePeers)
#include "tst_timepeers.moc"
