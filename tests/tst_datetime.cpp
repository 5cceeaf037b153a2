/*
 * Tests a day-number encoding of date and time, where EncodeDateTime turns calendar fields into a
 * double counting days from 1899-12-30 with the time of day as its fraction, and DecodeDateTime
 * splits such a value back into DateTimeFields. Fixed points pin known values in both directions.
 * An exhaustive walk checks each date from day 0 to 9999-12-31 against a calendar stepper built on
 * std::chrono. February rows check the leap rules, and the last group checks that decoding rounds
 * to the nearest millisecond and carries that into seconds, days, months and years.
 */
#include "DateTime.h"

#include <QString>
#include <QTest>

#include <chrono>

using namespace quorvel;

// Registers the field struct with the meta-type system so QTest data columns and QFETCH can carry
// it.
Q_DECLARE_METATYPE(quorvel::DateTimeFields)

namespace quorvel {

// Found by QCOMPARE through argument-dependent lookup.
char *toString(const DateTimeFields &f)
{
    // Builds a zero-padded YYYY-MM-DD hh:mm:ss.zzz form so a failed QCOMPARE prints both sides
    // readably; for example {2000, 1, 1, 6, 0, 0, 0} prints as 2000-01-01 06:00:00.000.
    const QString text = QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
                             .arg(f.Year, 4, 10, QLatin1Char('0'))
                             .arg(f.Month, 2, 10, QLatin1Char('0'))
                             .arg(f.Day, 2, 10, QLatin1Char('0'))
                             .arg(f.Hour, 2, 10, QLatin1Char('0'))
                             .arg(f.Minute, 2, 10, QLatin1Char('0'))
                             .arg(f.Second, 2, 10, QLatin1Char('0'))
                             .arg(f.Millisecond, 3, 10, QLatin1Char('0'));
    // QTest frees the returned text with delete[], so it must be a heap copy such as qstrdup
    // makes, not a pointer into the temporary QByteArray.
    return qstrdup(text.toUtf8().constData());
}

} // namespace quorvel

namespace {

// Divisors that spread the day counter across the time fields in everyDayRoundTrips.
constexpr unsigned kHoursPerDay = 24;
constexpr unsigned kMinutesPerHour = 60;
constexpr unsigned kSecondsPerMinute = 60;
constexpr unsigned kMillisecondsPerSecond = 1000;

// Steps through the calendar by month lengths alone, so the walk shares no day-number
// arithmetic with the code under test.
std::chrono::year_month_day nextDay(std::chrono::year_month_day date)
{
    using namespace std::chrono;
    // Before the month's last day only the day advances; year_month_day_last gives February 28 or
    // 29 by the std::chrono leap rules.
    if (date.day() < year_month_day_last{date.year(), month_day_last{date.month()}}.day())
        return {date.year(), date.month(), date.day() + days{1}};
    // The last day of any month but December rolls to the 1st of the next month.
    if (date.month() < December)
        return {date.year(), date.month() + months{1}, day{1}};
    // December 31 rolls to January 1 of the following year.
    return {date.year() + years{1}, January, day{1}};
}

// msOfDay may carry a fraction of a millisecond.
TDateTime at(int year, unsigned month, unsigned day, double msOfDay)
{
    // The fraction is added straight to the midnight value, bypassing EncodeDateTime's
    // whole-millisecond arguments, so sub-millisecond remainders reach DecodeDateTime;
    // 43'200'000.5 ms adds about 0.5000000058 of a day.
    return EncodeDateTime(year, month, day, 0, 0, 0) +
           msOfDay / static_cast<double>(kMillisecondsPerDay);
}

} // namespace

// Each slot runs once per row of its _data counterpart; no QApplication is created because only
// plain functions are tested.
class tst_DateTime : public QObject
{
    Q_OBJECT

private slots:
    void fixedPoints_data();
    void fixedPoints();
    void everyDayRoundTrips();
    void februaryLength_data();
    void februaryLength();
    void roundsToNearestMillisecondBeforeSplitting_data();
    void roundsToNearestMillisecondBeforeSplitting();
};

void tst_DateTime::fixedPoints_data()
{
    QTest::addColumn<DateTimeFields>("fields");
    QTest::addColumn<double>("value");

    // Time-of-day fractions are binary fractions so the values are exact.
    QTest::newRow("1899-12-30 is day 0") << DateTimeFields{1899, 12, 30, 0, 0, 0, 0} << 0.0;
    QTest::newRow("1899-12-31 is day 1") << DateTimeFields{1899, 12, 31, 0, 0, 0, 0} << 1.0;
    QTest::newRow("1900-01-01 is day 2") << DateTimeFields{1900, 1, 1, 0, 0, 0, 0} << 2.0;
    QTest::newRow("1900-01-01 12:00") << DateTimeFields{1900, 1, 1, 12, 0, 0, 0} << 2.5;
    QTest::newRow("1970-01-01 Unix epoch") << DateTimeFields{1970, 1, 1, 0, 0, 0, 0} << 25569.0;
    // Six hours is 0.25 of a day, added to day 36526.
    QTest::newRow("2000-01-01 06:00") << DateTimeFields{2000, 1, 1, 6, 0, 0, 0} << 36526.25;
    QTest::newRow("2036-02-07 18:00") << DateTimeFields{2036, 2, 7, 18, 0, 0, 0} << 49712.75;
    // 21:00 is 0.875 of a day on the largest day number the walk in everyDayRoundTrips reaches.
    QTest::newRow("9999-12-31 21:00 last day")
        << DateTimeFields{9999, 12, 31, 21, 0, 0, 0} << 2958465.875;
}

void tst_DateTime::fixedPoints()
{
    QFETCH(DateTimeFields, fields);
    QFETCH(double, value);

    const TDateTime encoded = EncodeDateTime(fields.Year, fields.Month, fields.Day, fields.Hour,
                                             fields.Minute, fields.Second, fields.Millisecond);
    // Exact equality is intended because the binary fractions leave no rounding; on failure the
    // encoded value is printed to 12 decimals.
    QVERIFY2(encoded == value, qPrintable(QString::number(encoded, 'f', 12)));
    // Decodes the expected value rather than the encoded one, so a decoding fault shows separately
    // from an encoding fault.
    QCOMPARE(DecodeDateTime(value), fields);
}

void tst_DateTime::everyDayRoundTrips()
{
    using namespace std::chrono;
    // Day 0; the counter below is advanced alongside nextDay and never derived from the code under
    // test.
    year_month_day date = year{1899} / December / 30;
    const year_month_day last = year{9999} / December / 31;
    std::int64_t expectedDay = 0;
    // The loop leaves only through the break at its end, so the last date is checked before
    // stopping.
    for (;; date = nextDay(date), ++expectedDay) {
        const int y = static_cast<int>(date.year());
        const auto m = static_cast<unsigned>(date.month());
        const auto d = static_cast<unsigned>(date.day());

        const TDateTime midnight = EncodeDateTime(y, m, d, 0, 0, 0);
        // Midnight must encode to exactly the whole day count.
        if (midnight != static_cast<TDateTime>(expectedDay))
            QFAIL(qPrintable(QStringLiteral("%1-%2-%3 encoded as %4, expected %5")
                                 .arg(y)
                                 .arg(m)
                                 .arg(d)
                                 .arg(midnight, 0, 'f', 6)
                                 .arg(expectedDay)));

        // A different time of day on each date, reaching every field's extremes.
        const auto n = static_cast<unsigned>(expectedDay);
        // The hour has period 24, the minute steps once every 24 days, the second once every 7
        // days and the millisecond has period 1000, so over about 2.9 million days each field
        // reaches both 0 and its maximum; for n = 100 the time is 04:04:14.100.
        const DateTimeFields fields{y,
                                    m,
                                    d,
                                    n % kHoursPerDay,
                                    (n / kHoursPerDay) % kMinutesPerHour,
                                    (n / 7) % kSecondsPerMinute,
                                    n % kMillisecondsPerSecond};
        // Encoding and then decoding must give back every field, millisecond included.
        QCOMPARE(DecodeDateTime(EncodeDateTime(y, m, d, fields.Hour, fields.Minute, fields.Second,
                                               fields.Millisecond)),
                 fields);

        if (date == last)
            break;
    }
    // 2'958'465 days lie between 1899-12-30 and 9999-12-31, matching the last fixed point.
    QCOMPARE(expectedDay, 2'958'465);
}

void tst_DateTime::februaryLength_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("days");

    // 1900 is divisible by 100 but not by 400.
    QTest::newRow("1900 century, not leap") << 1900 << 28;
    QTest::newRow("1996 leap") << 1996 << 29;
    QTest::newRow("2000 fourth century, leap") << 2000 << 29;
    QTest::newRow("2023 common") << 2023 << 28;
    QTest::newRow("2024 leap") << 2024 << 29;
    QTest::newRow("2100 century, not leap") << 2100 << 28;
}

void tst_DateTime::februaryLength()
{
    QFETCH(int, year);
    QFETCH(int, days);

    // Both midnights are whole numbers, so their difference is February's length exactly.
    QCOMPARE(EncodeDateTime(year, 3, 1, 0, 0, 0) - EncodeDateTime(year, 2, 1, 0, 0, 0),
             static_cast<double>(days));

    const bool leap = days == 29;
    // In a leap year the day after February 28 is the 29th, otherwise March 1.
    const DateTimeFields dayAfter28th{year, leap ? 2u : 3u, leap ? 29u : 1u, 0, 0, 0, 0};
    // Adding 1 to a value moves it by exactly one day.
    QCOMPARE(DecodeDateTime(EncodeDateTime(year, 2, 28, 0, 0, 0) + 1), dayAfter28th);
}

void tst_DateTime::roundsToNearestMillisecondBeforeSplitting_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<DateTimeFields>("expected");

    // 86'399'999.6 ms rounds to 86'400'000, a whole day, so the decoded date itself must move on
    // to the 11th at midnight.
    QTest::newRow("23:59:59.9996 is next day's midnight")
        << at(2002, 10, 10, 86'399'999.6) << DateTimeFields{2002, 10, 11, 0, 0, 0, 0};
    QTest::newRow("23:59:59.9994 stays 23:59:59.999")
        << at(2002, 10, 10, 86'399'999.4) << DateTimeFields{2002, 10, 10, 23, 59, 59, 999};
    QTest::newRow("12:00:00.0004 rounds down")
        << at(2002, 10, 10, 43'200'000.4) << DateTimeFields{2002, 10, 10, 12, 0, 0, 0};
    // A half millisecond rounds up to .001.
    QTest::newRow("12:00:00.0005 rounds up")
        << at(2002, 10, 10, 43'200'000.5) << DateTimeFields{2002, 10, 10, 12, 0, 0, 1};
    QTest::newRow("10:59:59.9996 carries into the hour")
        << at(2002, 10, 10, 39'599'999.6) << DateTimeFields{2002, 10, 10, 11, 0, 0, 0};
    QTest::newRow("day 0 23:59:59.9996 is 1899-12-31")
        << at(1899, 12, 30, 86'399'999.6) << DateTimeFields{1899, 12, 31, 0, 0, 0, 0};
    QTest::newRow("leap day 23:59:59.9996 is March 1st")
        << at(2024, 2, 29, 86'399'999.6) << DateTimeFields{2024, 3, 1, 0, 0, 0, 0};
    QTest::newRow("new year's eve 23:59:59.9996 is the new year")
        << at(1999, 12, 31, 86'399'999.6) << DateTimeFields{2000, 1, 1, 0, 0, 0, 0};
    // 1/2048 of a day is exactly 42187.5 ms, a true half even at the largest day numbers.
    QTest::newRow("exact half on 9999-12-31 rounds up")
        << 2958465.0 + 1.0 / 2048 << DateTimeFields{9999, 12, 31, 0, 0, 42, 188};
}

void tst_DateTime::roundsToNearestMillisecondBeforeSplitting()
{
    QFETCH(double, value);
    QFETCH(DateTimeFields, expected);

    // The whole field set is compared, so a carry that fixes the time but leaves the date
    // unchanged fails.
    QCOMPARE(DecodeDateTime(value), expected);
}

QTEST_APPLESS_MAIN(tst_DateTime)
#include "tst_datetime.moc"
