// Which times the clock may be set to, and the record the operating system takes. The
// rule is judged against fixed build days, so the rows mean the same on every build.

#include "ServerTime.h"
#include "SettableSample.h"
#include "SettableTime.h"
#include "SystemTime.h"

#include <QTest>

using namespace std::chrono;
using namespace std::chrono_literals;
using quorvel::TClockInstant;
using quorvel::TSettableDecision;
using quorvel::TSettableKind;
using quorvel::TSystemTime;

// Lets these types sit in QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(TSystemTime)
Q_DECLARE_METATYPE(TClockInstant)
Q_DECLARE_METATYPE(TSettableKind)
Q_DECLARE_METATYPE(sys_days)

namespace {

// A valid record for 2002-10-09 16:19:44 UTC. It serves as the instant that lies before the build
// day, and as the base for the millisecond and day-of-week rows.
constexpr TSystemTime kKnownRecord{.wYear = 2002,
                                   .wMonth = 10,
                                   .wDayOfWeek = 3,
                                   .wDay = 9,
                                   .wHour = 16,
                                   .wMinute = 19,
                                   .wSecond = 44,
                                   .wMilliseconds = 0};
// The same moment as microseconds since the Unix epoch: 1,034,180,384 seconds times 1,000,000.
constexpr qlonglong kKnownUsec = 1034180384000000;

// With this build day, the settable window runs from 2026-05-10 at midnight UTC to the same date
// 15 years on, 2041-05-10, with both ends included.
constexpr sys_days kBuildDay = 2026y / 5 / 10;
// A leap-day build day. 2039 has no 29 February, so "15 years on" falls to 1 March 2039, as the
// instant rows show.
constexpr sys_days kLeapBuildDay = 2024y / 2 / 29;

// Names each kind for failure messages. The final return covers a value outside the four
// enumerators, which the switch does not match.
const char *KindName(TSettableKind kind)
{
    switch (kind) {
    case TSettableKind::Settable:
        return "Settable";
    case TSettableKind::UnknownTime:
        return "UnknownTime";
    case TSettableKind::BeforeBuildDay:
        return "BeforeBuildDay";
    case TSettableKind::TooFarAhead:
        return "TooFarAhead";
    }
    return "?";
}

} // namespace

namespace quorvel {
// Found by QCOMPARE through argument-dependent lookup.
char *toString(TSettableKind kind)
{
    // QTest frees the returned text with delete[], hence the copy through qstrdup.
    return qstrdup(KindName(kind));
}
} // namespace quorvel

// Covers three things: the decision made from a clock instant, the decision made from a raw server
// count, and the conversion of a record to an instant in both directions, valid and invalid.
class tst_Settable : public QObject
{
    Q_OBJECT

private slots:
    void instant_data();
    void instant();
    void serverSeconds_data();
    void serverSeconds();
    void recordToInstant_data();
    void recordToInstant();
    void invalidRecordNamesNoInstant_data();
    void invalidRecordNamesNoInstant();
};

void tst_Settable::instant_data()
{
    // Each row pairs a build day with an instant and the kind expected for that instant.
    QTest::addColumn<sys_days>("buildDay");
    QTest::addColumn<TClockInstant>("instant");
    QTest::addColumn<TSettableKind>("kind");

    // Floor and ceiling are built from sys_days, so each one is midnight UTC at the start of its
    // day.
    const TClockInstant floor{kBuildDay};
    const TClockInstant ceiling{sys_days{2041y / 5 / 10}};
    const TClockInstant leapCeiling{sys_days{2039y / 3 / 1}};
    // The known 2002 record lies about 24 years before the build day.
    QTest::newRow("2002") << kBuildDay << *quorvel::SystemTimeToInstant(kKnownRecord)
                          << TSettableKind::BeforeBuildDay;
    // One microsecond below the floor is enough to be refused, so the window is judged at
    // microsecond resolution.
    QTest::newRow("a microsecond before the build day")
        << kBuildDay << floor - 1us << TSettableKind::BeforeBuildDay;
    // The floor is the build day's first second, not the day after.
    QTest::newRow("build day's first second") << kBuildDay << floor << TSettableKind::Settable;
    // The ceiling itself is still settable, so the upper bound is inclusive like the lower one.
    QTest::newRow("15 years on") << kBuildDay << ceiling << TSettableKind::Settable;
    QTest::newRow("a microsecond past 15 years on")
        << kBuildDay << ceiling + 1us << TSettableKind::TooFarAhead;
    // From 2024-02-29, 15 years on would be 2039-02-29, which does not exist. The ceiling is 1
    // March, and midnight on 1 March itself is accepted.
    QTest::newRow("built on 29 February: 15 years on is 1 March")
        << kLeapBuildDay << leapCeiling << TSettableKind::Settable;
    // This row steps a full second past the leap ceiling, while the other bound rows step by a
    // single microsecond.
    QTest::newRow("built on 29 February: a second past 1 March")
        << kLeapBuildDay << leapCeiling + 1s << TSettableKind::TooFarAhead;
    // 30827-12-31 23:59:59.999 still converts, as the recordToInstant rows show, so the
    // dereference holds. The instant is refused only because it lies far beyond the ceiling.
    QTest::newRow("last year a record may carry")
        << kBuildDay
        << *quorvel::SystemTimeToInstant(TSystemTime{.wYear = 30827,
                                                     .wMonth = 12,
                                                     .wDayOfWeek = 0,
                                                     .wDay = 31,
                                                     .wHour = 23,
                                                     .wMinute = 59,
                                                     .wSecond = 59,
                                                     .wMilliseconds = 999})
        << TSettableKind::TooFarAhead;
}

// Only a settable decision carries a time, and it is the instant asked about.
void tst_Settable::instant()
{
    QFETCH(sys_days, buildDay);
    QFETCH(TClockInstant, instant);
    QFETCH(TSettableKind, kind);

    // The instant is judged against the window that buildDay sets.
    const TSettableDecision decision = TSettableDecision::ForInstant(instant, buildDay);
    QCOMPARE(decision.Kind, kind);
    // A time is carried exactly when the kind is Settable; every other kind must leave Time empty.
    QCOMPARE(decision.Time.has_value(), kind == TSettableKind::Settable);
    if (decision.Time)
        QVERIFY(decision.Time->Utc() == instant);
}

void tst_Settable::serverSeconds_data()
{
    // Rows are raw server counts. The build day is kBuildDay for every row.
    QTest::addColumn<quint32>("answer");
    QTest::addColumn<TSettableKind>("kind");

    const TClockInstant floor{kBuildDay};
    // The same window bounds as the instant rows, both midnight UTC.
    const TClockInstant ceiling{sys_days{2041y / 5 / 10}};
    // 0 would read as 2036-02-07, inside the range: only the count itself tells.
    QTest::newRow("0: the server does not know the time") << 0u << TSettableKind::UnknownTime;
    // 1 reads as 2036-02-07 06:28:17, inside the 2026–2041 window, so only the count 0 itself is
    // taken as unknown.
    QTest::newRow("1: a second into 2036") << 1u << TSettableKind::Settable;
    QTest::newRow("0xFFFFFFFF: 2036, a second before the wrap")
        << 0xFFFF'FFFFu << TSettableKind::Settable;
    // 0x80000000 falls in 1968 and 0x7FFFFFFF in 2104, so the two counts on either side of the
    // sign bit land outside the window at opposite ends.
    QTest::newRow("0x80000000: 1968") << 0x8000'0000u << TSettableKind::BeforeBuildDay;
    QTest::newRow("0x7FFFFFFF: 2104") << 0x7FFF'FFFFu << TSettableKind::TooFarAhead;
    // These rows feed the window's edges, one second apart, through AnswerOf into the server-count
    // path.
    QTest::newRow("last second before the build day")
        << AnswerOf(floor - 1s) << TSettableKind::BeforeBuildDay;
    QTest::newRow("build day's first second") << AnswerOf(floor) << TSettableKind::Settable;
    QTest::newRow("15 years on") << AnswerOf(ceiling) << TSettableKind::Settable;
    QTest::newRow("15 years on and a second")
        << AnswerOf(ceiling + 1s) << TSettableKind::TooFarAhead;
}

void tst_Settable::serverSeconds()
{
    QFETCH(quint32, answer);
    QFETCH(TSettableKind, kind);

    // Judged against the same kBuildDay window as the instant rows.
    const TSettableDecision decision = TSettableDecision::ForServerSeconds(answer, kBuildDay);
    QCOMPARE(decision.Kind, kind);
    QCOMPARE(decision.Time.has_value(), kind == TSettableKind::Settable);
    if (decision.Time)
        QCOMPARE(decision.Time->Utc().time_since_epoch().count(),
                 quorvel::ServerSecondsToUnix(answer) * 1'000'000);
}

void tst_Settable::recordToInstant_data()
{
    // Each row gives a record and the microseconds since the Unix epoch that it must convert to.
    QTest::addColumn<TSystemTime>("record");
    QTest::addColumn<qlonglong>("usec");

    // The epoch record must give exactly zero, which anchors the origin of the scale.
    QTest::newRow("unix epoch") << TSystemTime{.wYear = 1970,
                                               .wMonth = 1,
                                               .wDayOfWeek = 4,
                                               .wDay = 1,
                                               .wHour = 0,
                                               .wMinute = 0,
                                               .wSecond = 0,
                                               .wMilliseconds = 0}
                                << 0LL;
    // Ties the conversion to the same value the instant rows rely on.
    QTest::newRow("known record") << kKnownRecord << kKnownUsec;
    // Each millisecond adds 1,000 microseconds, so 250 ms gives kKnownUsec + 250,000.
    QTest::newRow("milliseconds honoured") << TSystemTime{.wYear = 2002,
                                                          .wMonth = 10,
                                                          .wDayOfWeek = 3,
                                                          .wDay = 9,
                                                          .wHour = 16,
                                                          .wMinute = 19,
                                                          .wSecond = 44,
                                                          .wMilliseconds = 250}
                                           << kKnownUsec + 250'000;
    // wDayOfWeek is 6 here but 3 in kKnownRecord, yet both give the same instant, so the weekday
    // is not checked against the date.
    QTest::newRow("day of week ignored") << TSystemTime{.wYear = 2002,
                                                        .wMonth = 10,
                                                        .wDayOfWeek = 6,
                                                        .wDay = 9,
                                                        .wHour = 16,
                                                        .wMinute = 19,
                                                        .wSecond = 44,
                                                        .wMilliseconds = 0}
                                         << kKnownUsec;
    // 951,825,600 seconds: noon on the leap day of a year divisible by 400.
    QTest::newRow("leap day 2000") << TSystemTime{.wYear = 2000,
                                                  .wMonth = 2,
                                                  .wDayOfWeek = 2,
                                                  .wDay = 29,
                                                  .wHour = 12,
                                                  .wMinute = 0,
                                                  .wSecond = 0,
                                                  .wMilliseconds = 0}
                                   << 951825600000000LL;
    // 2,147,483,648 seconds is one more than a signed 32-bit count can hold, so any 32-bit
    // truncation would show here.
    QTest::newRow("past 32-bit time_t") << TSystemTime{.wYear = 2038,
                                                       .wMonth = 1,
                                                       .wDayOfWeek = 2,
                                                       .wDay = 19,
                                                       .wHour = 3,
                                                       .wMinute = 14,
                                                       .wSecond = 8,
                                                       .wMilliseconds = 0}
                                        << 2147483648000000LL;
    // Instants before 1970 are negative: one second before the epoch is -1,000,000 microseconds.
    QTest::newRow("second before epoch") << TSystemTime{.wYear = 1969,
                                                        .wMonth = 12,
                                                        .wDayOfWeek = 3,
                                                        .wDay = 31,
                                                        .wHour = 23,
                                                        .wMinute = 59,
                                                        .wSecond = 59,
                                                        .wMilliseconds = 0}
                                         << -1'000'000LL;
    // The lowest year a record may carry. 11,644,473,600 seconds separate 1601-01-01 from the Unix
    // epoch.
    QTest::newRow("first year") << TSystemTime{.wYear = 1601,
                                               .wMonth = 1,
                                               .wDayOfWeek = 1,
                                               .wDay = 1,
                                               .wHour = 0,
                                               .wMinute = 0,
                                               .wSecond = 0,
                                               .wMilliseconds = 0}
                                << -11644473600000000LL;
    // The highest year and its last millisecond. 910,670,515,199,999,000 microseconds still fits
    // in a signed 64-bit count.
    QTest::newRow("last year, last millisecond") << TSystemTime{.wYear = 30827,
                                                                .wMonth = 12,
                                                                .wDayOfWeek = 0,
                                                                .wDay = 31,
                                                                .wHour = 23,
                                                                .wMinute = 59,
                                                                .wSecond = 59,
                                                                .wMilliseconds = 999}
                                                 << 910670515199999000LL;
}

void tst_Settable::recordToInstant()
{
    QFETCH(TSystemTime, record);
    QFETCH(qlonglong, usec);

    const std::optional<TClockInstant> instant = quorvel::SystemTimeToInstant(record);
    // Every row here is valid, so the optional must hold a value.
    QVERIFY(instant.has_value());
    // The count is cast to qlonglong so that QCOMPARE compares like types with the usec column.
    QCOMPARE(static_cast<qlonglong>(instant->time_since_epoch().count()), usec);
    // The record Windows is handed for that instant names it again.
    QVERIFY(quorvel::SystemTimeToInstant(quorvel::SystemTimeOf(*instant)) == instant);
}

void tst_Settable::invalidRecordNamesNoInstant_data()
{
    // Each row breaks one field, and the last row breaks several at once. None of them may yield
    // an instant.
    QTest::addColumn<TSystemTime>("record");

    // Month must lie between 1 and 12. The following rows probe day, hour, minute, second,
    // millisecond and year the same way.
    QTest::newRow("month 0") << TSystemTime{.wYear = 2024,
                                            .wMonth = 0,
                                            .wDayOfWeek = 0,
                                            .wDay = 10,
                                            .wHour = 12,
                                            .wMinute = 0,
                                            .wSecond = 0,
                                            .wMilliseconds = 0};
    QTest::newRow("month 13") << TSystemTime{.wYear = 2024,
                                             .wMonth = 13,
                                             .wDayOfWeek = 0,
                                             .wDay = 10,
                                             .wHour = 12,
                                             .wMinute = 0,
                                             .wSecond = 0,
                                             .wMilliseconds = 0};
    QTest::newRow("day 0") << TSystemTime{.wYear = 2024,
                                          .wMonth = 5,
                                          .wDayOfWeek = 0,
                                          .wDay = 0,
                                          .wHour = 12,
                                          .wMinute = 0,
                                          .wSecond = 0,
                                          .wMilliseconds = 0};
    // 30 February is refused even in the leap year 2024, so the day is checked against the month's
    // real length.
    QTest::newRow("Feb 30") << TSystemTime{.wYear = 2024,
                                           .wMonth = 2,
                                           .wDayOfWeek = 0,
                                           .wDay = 30,
                                           .wHour = 12,
                                           .wMinute = 0,
                                           .wSecond = 0,
                                           .wMilliseconds = 0};
    // 1900 divides by 4 but is a century year not divisible by 400, so it has no 29 February.
    QTest::newRow("Feb 29 in 1900") << TSystemTime{.wYear = 1900,
                                                   .wMonth = 2,
                                                   .wDayOfWeek = 0,
                                                   .wDay = 29,
                                                   .wHour = 12,
                                                   .wMinute = 0,
                                                   .wSecond = 0,
                                                   .wMilliseconds = 0};
    QTest::newRow("Feb 29 in 2023") << TSystemTime{.wYear = 2023,
                                                   .wMonth = 2,
                                                   .wDayOfWeek = 0,
                                                   .wDay = 29,
                                                   .wHour = 12,
                                                   .wMinute = 0,
                                                   .wSecond = 0,
                                                   .wMilliseconds = 0};
    QTest::newRow("Apr 31") << TSystemTime{.wYear = 2024,
                                           .wMonth = 4,
                                           .wDayOfWeek = 0,
                                           .wDay = 31,
                                           .wHour = 12,
                                           .wMinute = 0,
                                           .wSecond = 0,
                                           .wMilliseconds = 0};
    QTest::newRow("hour 24") << TSystemTime{.wYear = 2024,
                                            .wMonth = 5,
                                            .wDayOfWeek = 0,
                                            .wDay = 10,
                                            .wHour = 24,
                                            .wMinute = 0,
                                            .wSecond = 0,
                                            .wMilliseconds = 0};
    QTest::newRow("minute 60") << TSystemTime{.wYear = 2024,
                                              .wMonth = 5,
                                              .wDayOfWeek = 0,
                                              .wDay = 10,
                                              .wHour = 12,
                                              .wMinute = 60,
                                              .wSecond = 0,
                                              .wMilliseconds = 0};
    // Second 60 is refused, so a leap second has no instant of its own.
    QTest::newRow("leap second") << TSystemTime{.wYear = 2016,
                                                .wMonth = 12,
                                                .wDayOfWeek = 6,
                                                .wDay = 31,
                                                .wHour = 23,
                                                .wMinute = 59,
                                                .wSecond = 60,
                                                .wMilliseconds = 0};
    QTest::newRow("millisecond 1000") << TSystemTime{.wYear = 2024,
                                                     .wMonth = 5,
                                                     .wDayOfWeek = 0,
                                                     .wDay = 10,
                                                     .wHour = 12,
                                                     .wMinute = 0,
                                                     .wSecond = 0,
                                                     .wMilliseconds = 1000};
    // This row and the next sit one year outside the 1601–30827 range that the valid rows reach.
    QTest::newRow("year before 1601") << TSystemTime{.wYear = 1600,
                                                     .wMonth = 12,
                                                     .wDayOfWeek = 0,
                                                     .wDay = 31,
                                                     .wHour = 23,
                                                     .wMinute = 59,
                                                     .wSecond = 59,
                                                     .wMilliseconds = 0};
    QTest::newRow("year after 30827") << TSystemTime{.wYear = 30828,
                                                     .wMonth = 1,
                                                     .wDayOfWeek = 0,
                                                     .wDay = 1,
                                                     .wHour = 0,
                                                     .wMinute = 0,
                                                     .wSecond = 0,
                                                     .wMilliseconds = 0};
    // A zero-initialised record has year, month and day all out of range at once.
    QTest::newRow("all zero") << TSystemTime{};
}

void tst_Settable::invalidRecordNamesNoInstant()
{
    QFETCH(TSystemTime, record);

    // Only the absence of an instant is checked, not which field caused it.
    QVERIFY(!quorvel::SystemTimeToInstant(record).has_value());
}

QTEST_APPLESS_MAIN(tst_Settable)

#include "tst_settable.moc"
