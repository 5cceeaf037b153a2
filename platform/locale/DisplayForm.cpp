/*
 * Turns the program's date-time value into text using the user's short date format and, unless the
 * time of day is exactly midnight, a time built from the format settings; Now() returns local time
 * in that same value form.
 */
#include "DisplayForm.h"

#include <QDate>
#include <QDateTime>

using quorvel::DateTimeFields;

namespace {
QString TwoDigits(unsigned value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString LongTime(const DateTimeFields &f, const TFormatSettings &s)
{
    unsigned hour = f.Hour; // 0..23
    if (s.TwelveHour) {
        // Twelve-hour form: hours 0 and 12 both show as 12, and hour 13 shows as 1.
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    const QString time = (s.HourLeadingZero ? TwoDigits(hour) : QString::number(hour)) +
                         s.TimeSeparator + TwoDigits(f.Minute) + s.TimeSeparator +
                         TwoDigits(f.Second);
    if (!s.TwelveHour)
        return time;
    // The marker is chosen from the 24-hour value, not the folded hour, so 12:30 shows as 12 with
    // the PM marker.
    const QString &marker = f.Hour < 12 ? s.AmMarker : s.PmMarker;
    return s.MarkerBeforeTime ? marker + u' ' + time : time + u' ' + marker;
}
} // namespace

QString DateTimeToStr(quorvel::TDateTime value, const TFormatSettings &settings)
{
    const DateTimeFields f = quorvel::DecodeDateTime(value);
    QString text =
        settings.Locale.toString(QDate(f.Year, int(f.Month), int(f.Day)), settings.ShortDateFormat);
    // Only hours, minutes and seconds are tested: a time whose only nonzero part is milliseconds
    // also shows the date alone.
    if (f.Hour != 0 || f.Minute != 0 || f.Second != 0)
        text += u' ' + LongTime(f, settings);
    return text;
}

quorvel::TDateTime Now()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return quorvel::EncodeDateTime(date.year(), unsigned(date.month()), unsigned(date.day()),
                                   unsigned(time.hour()), unsigned(time.minute()),
                                   unsigned(time.second()), unsigned(time.msec()));
}
