// What the window and the Windows clock helper agree on: the one argument, the clock the
// helper sets from its own reading, and its exit code. Judged against a fixed build day, so
// the rows mean the same on every build.

#include "ClockOffset.h"
#include "SetClockExit.h"

#include <QTest>

using namespace std::chrono;
using namespace std::chrono_literals;
using quorvel::TClockInstant;
using quorvel::TClockOffset;
using quorvel::TSetClockOutcome;
using quorvel::TSetClockReport;
using quorvel::TSettableKind;

Q_DECLARE_METATYPE(TClockInstant)
Q_DECLARE_METATYPE(TClockOffset)
Q_DECLARE_METATYPE(TSettableKind)
Q_DECLARE_METATYPE(TSetClockOutcome)

namespace {

// A fixed build day, passed to DecideMovedClock in place of the real one, so every row keeps its
// side of the floor and ceiling whatever day the tests are built.
constexpr sys_days kBuildDay = 2026y / 5 / 10;
constexpr TClockInstant kFloor{kBuildDay};
// Fifteen years after kBuildDay, and reached inclusively: the "ceiling and 0.999 s" row lands
// exactly here after the fraction is dropped and is still settable.
constexpr TClockInstant kCeiling{sys_days{2041y / 5 / 10}};
// A server's answer, whole seconds as they come, and the computer's clock when it came.
constexpr TClockInstant kAnswer = kFloor + days{3} + 16h + 19min + 44s;
// Two hours and 250 ms before the answer, so kAnswer - kAnswerReadAt is 7 200 250 000 µs, the
// number in the "two hours and a quarter second on" row.
constexpr TClockInstant kAnswerReadAt = kAnswer - 2h - 250ms;

} // namespace

// Data-driven QtTest: each _data slot adds named rows, and the slot of the same name runs once per
// row, reading its columns with QFETCH.
class tst_ClockHelper : public QObject
{
    Q_OBJECT

private slots:
    void argumentRoundTrip_data();
    void argumentRoundTrip();
    void argumentRefused_data();
    void argumentRefused();
    void movedClock_data();
    void movedClock();
    void exitCode_data();
    void exitCode();
    void foreignExitCode_data();
    void foreignExitCode();
};

// Each row pairs an offset with the exact text OffsetArgument must give for it: zero, one
// microsecond back, a real measured gap, and kMaxClockOffset on both sides as the widest accepted.
void tst_ClockHelper::argumentRoundTrip_data()
{
    QTest::addColumn<TClockOffset>("offset");
    QTest::addColumn<QString>("argument");

    QTest::newRow("none") << TClockOffset{0} << "--offset-us=0";
    QTest::newRow("a microsecond back") << TClockOffset{-1} << "--offset-us=-1";
    QTest::newRow("two hours and a quarter second on")
        << TClockOffset{kAnswer - kAnswerReadAt} << "--offset-us=7200250000";
    QTest::newRow("the bound") << quorvel::kMaxClockOffset << "--offset-us=946708560000000000";
    QTest::newRow("the bound, back")
        << -quorvel::kMaxClockOffset << "--offset-us=-946708560000000000";
}

void tst_ClockHelper::argumentRoundTrip()
{
    QFETCH(TClockOffset, offset);
    QFETCH(QString, argument);

    // Checked both ways: the text must match character for character, and parsing it must give
    // back the same microsecond count, so writer and reader agree on the whole range.
    QCOMPARE(QString::fromStdString(quorvel::OffsetArgument(offset)), argument);
    const std::optional<TClockOffset> parsed = quorvel::ParseOffsetArgument(argument.toStdString());
    QVERIFY(parsed.has_value());
    QCOMPARE(parsed->count(), offset.count());
}

// Every row must be refused. QByteArray is used rather than QString so that a row can carry a NUL
// byte, and the rows cover a missing number, a sign alone or plus sign, leading and negative
// zeros, blanks, two arguments in one, other number forms, other switch spellings and values past
// the bound.
void tst_ClockHelper::argumentRefused_data()
{
    QTest::addColumn<QByteArray>("argument");

    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("no number") << QByteArray("--offset-us=");
    QTest::newRow("sign alone") << QByteArray("--offset-us=-");
    QTest::newRow("plus sign") << QByteArray("--offset-us=+5");
    QTest::newRow("leading zero") << QByteArray("--offset-us=05");
    QTest::newRow("minus zero") << QByteArray("--offset-us=-0");
    QTest::newRow("blank after") << QByteArray("--offset-us=5 ");
    QTest::newRow("blank before") << QByteArray(" --offset-us=5");
    QTest::newRow("second argument in one") << QByteArray("--offset-us=5 --offset-us=6");
    QTest::newRow("fraction") << QByteArray("--offset-us=1.5");
    QTest::newRow("hexadecimal") << QByteArray("--offset-us=0x10");
    QTest::newRow("other case") << QByteArray("--OFFSET-US=5");
    QTest::newRow("Windows-style switch") << QByteArray("/offset-us=5");
    QTest::newRow("the number alone") << QByteArray("5");
    // The literal is split so the escape is read as a lone NUL and not as an octal \06; the
    // explicit length keeps the NUL, where a C-string constructor would stop before it.
    QTest::newRow("a NUL inside") << QByteArray("--offset-us=5\0"
                                                "6",
                                                14);
    // One microsecond past kMaxClockOffset each way, and a number too large for 64 bits, must be
    // refused rather than clamped or wrapped.
    QTest::newRow("past the bound") << QByteArray("--offset-us=946708560000000001");
    QTest::newRow("past the bound, back") << QByteArray("--offset-us=-946708560000000001");
    QTest::newRow("past 64 bits") << QByteArray("--offset-us=99999999999999999999");
}

void tst_ClockHelper::argumentRefused()
{
    QFETCH(QByteArray, argument);

    // The view is built with the array's own size so embedded NUL bytes reach the parser; an empty
    // optional counts as a refusal.
    QVERIFY(!quorvel::ParseOffsetArgument(std::string_view(argument.data(), argument.size())));
}

// now is the helper's own clock reading and offset the gap the window measured; kind and set are
// the expected decision, with set left as an empty instant in rows that are not Settable, where
// movedClock never reads it.
void tst_ClockHelper::movedClock_data()
{
    QTest::addColumn<TClockInstant>("now");
    QTest::addColumn<TClockOffset>("offset");
    QTest::addColumn<TSettableKind>("kind");
    QTest::addColumn<TClockInstant>("set"); // when settable

    // 2 h 250 ms; added to kAnswerReadAt it gives kAnswer exactly.
    const TClockOffset toAnswer = kAnswer - kAnswerReadAt;
    // The helper reads its clock the moment the answer came: the server's own second.
    QTest::newRow("read at once") << kAnswerReadAt << toAnswer << TSettableKind::Settable
                                  << kAnswer;
    // The time at the confirmation is added, to the whole second below.
    QTest::newRow("confirmed 20.4 s later")
        << kAnswerReadAt + 20400ms << toAnswer << TSettableKind::Settable << kAnswer + 20s;
    // kAnswerReadAt + 900 ms + toAnswer is kAnswer + 900 ms, and dropping the fraction gives
    // kAnswer: the time is cut down to the second, not rounded to the nearest.
    QTest::newRow("confirmed 0.9 s later")
        << kAnswerReadAt + 900ms << toAnswer << TSettableKind::Settable << kAnswer;
    // Judged as set: the moved clock a fraction before the floor lands a second before it.
    QTest::newRow("0.3 s before the build day")
        << kFloor - 300ms << TClockOffset{0} << TSettableKind::BeforeBuildDay << TClockInstant{};
    // kFloor + 300 ms drops to kFloor itself, which is settable, so the floor is inclusive.
    QTest::newRow("build day's first second")
        << kFloor + 300ms << TClockOffset{0} << TSettableKind::Settable << kFloor;
    QTest::newRow("ceiling and 0.999 s")
        << kCeiling << TClockOffset{999ms} << TSettableKind::Settable << kCeiling;
    // kCeiling - 1 h + (1 h + 1 s) is kCeiling + 1 s, the first whole second past the inclusive
    // ceiling.
    QTest::newRow("ceiling and a second")
        << kCeiling - 1h << TClockOffset{1h + 1s} << TSettableKind::TooFarAhead << TClockInstant{};
    // The widest offset either way from an ordinary reading must land past the ceiling or before
    // the floor and be refused.
    QTest::newRow("the bound on") << kAnswerReadAt << quorvel::kMaxClockOffset
                                  << TSettableKind::TooFarAhead << TClockInstant{};
    QTest::newRow("the bound back") << kAnswerReadAt << -quorvel::kMaxClockOffset
                                    << TSettableKind::BeforeBuildDay << TClockInstant{};
}

void tst_ClockHelper::movedClock()
{
    QFETCH(TClockInstant, now);
    QFETCH(TClockOffset, offset);
    QFETCH(TSettableKind, kind);
    QFETCH(TClockInstant, set);

    // The decision takes the build day itself; the floor and ceiling are derived inside.
    const quorvel::TSettableDecision decision = quorvel::DecideMovedClock(now, offset, kBuildDay);
    QCOMPARE(int(decision.Kind), int(kind));
    // A time is present exactly when the kind is Settable, and absent for each refusal.
    QCOMPARE(decision.Time.has_value(), kind == TSettableKind::Settable);
    if (decision.Time)
        QCOMPARE(decision.Time->Utc().time_since_epoch().count(), set.time_since_epoch().count());
}

// Each outcome with the system error it carries: only SystemRefused rows give a nonzero error,
// among them 1314, 0 and 0xFFFF, the widest tested.
void tst_ClockHelper::exitCode_data()
{
    QTest::addColumn<TSetClockOutcome>("outcome");
    QTest::addColumn<quint32>("systemError");

    QTest::newRow("set") << TSetClockOutcome::Set << 0u;
    QTest::newRow("bad argument") << TSetClockOutcome::BadArgument << 0u;
    QTest::newRow("before the build day") << TSetClockOutcome::BeforeBuildDay << 0u;
    QTest::newRow("too far ahead") << TSetClockOutcome::TooFarAhead << 0u;
    QTest::newRow("refused, no privilege (1314)") << TSetClockOutcome::SystemRefused << 1314u;
    QTest::newRow("refused, error 0") << TSetClockOutcome::SystemRefused << 0u;
    QTest::newRow("refused, widest error") << TSetClockOutcome::SystemRefused << 0xFFFFu;
}

// Each outcome reads back as itself, a refusal with the system's error.
void tst_ClockHelper::exitCode()
{
    QFETCH(TSetClockOutcome, outcome);
    QFETCH(quint32, systemError);

    const std::uint32_t code = quorvel::SetClockExitCode({outcome, systemError});
    // Only the Set outcome may produce exit code 0.
    QCOMPARE(code == 0, outcome == TSetClockOutcome::Set);
    // SetClockReportOf decodes the exit code; it must give back the same outcome and the same
    // system error that went in.
    const TSetClockReport report = quorvel::SetClockReportOf(code);
    QCOMPARE(int(report.Outcome), int(outcome));
    QCOMPARE(report.Code, systemError);
}

// Exit codes the helper never produces: small plain codes, 1314 without the helper's own bit, an
// access violation, the own bit alone, the next value past the used ones, and an own refusal with
// bit 31 added.
void tst_ClockHelper::foreignExitCode_data()
{
    QTest::addColumn<quint32>("code");

    QTest::newRow("1") << 1u;
    QTest::newRow("abort") << 3u;
    QTest::newRow("the system's 1314 itself") << 1314u;
    QTest::newRow("access violation") << 0xC000'0005u;
    QTest::newRow("own bit alone") << quorvel::kSetClockOwnCode;
    QTest::newRow("own bit, next unused") << quorvel::kSetClockOwnCode + 4;
    QTest::newRow("own refusal with a high bit besides")
        << ((quorvel::kSetClockOwnCode + quorvel::kSetClockSystemError + 1314) | 0x8000'0000u);
    QTest::newRow("all bits") << 0xFFFF'FFFFu;
}

// No exit but the helper's own reads as a success or as one of its outcomes.
void tst_ClockHelper::foreignExitCode()
{
    QFETCH(quint32, code);

    const TSetClockReport report = quorvel::SetClockReportOf(code);
    QCOMPARE(int(report.Outcome), int(TSetClockOutcome::Foreign));
    // A foreign report keeps the raw code unchanged so it can be shown as it came.
    QCOMPARE(report.Code, code);
}

// No QApplication is created: these functions run without widgets or an event loop.
QTEST_APPLESS_MAIN(tst_ClockHelper)

#include "tst_clockhelper.moc"
