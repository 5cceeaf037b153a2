/*
 * Fills the display settings from a locale: the date format and markers are read directly, while
 * the hour's form, the marker's place and the separator come from scanning the locale's short time
 * format.
 */
#include "FormatSettings.h"

namespace {
bool IsHourLetter(QChar c) noexcept
{
    return c == u'h' || c == u'H';
}

bool IsMarkerLetter(QChar c) noexcept
{
    return c == u'a' || c == u'A';
}
} // namespace

TFormatSettings ReadFormatSettings(const QLocale &locale)
{
    TFormatSettings settings;
    if (locale.language() == QLocale::C)
        return settings;

    settings.Locale = locale;
    settings.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    settings.AmMarker = locale.amText();
    settings.PmMarker = locale.pmText();

    // The short time format carries the hour's form, the separator and the marker's
    // place ("H:mm", "h:mm AP", "AP h:mm", "HH:mm"); quoted literals are skipped.
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    qsizetype hourAt = -1, markerAt = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        // Only the first hour letter and the first marker letter outside quotes are recorded.
        if (hourAt < 0 && IsHourLetter(c))
            hourAt = i;
        else if (markerAt < 0 && IsMarkerLetter(c))
            markerAt = i;
    }
    if (hourAt < 0)
        return settings;

    qsizetype hourEnd = hourAt;
    while (hourEnd < format.size() && format.at(hourEnd) == format.at(hourAt))
        ++hourEnd;
    // The hour run's length decides the leading zero: "HH:mm" gives 2, which sets it, and "H:mm"
    // gives 1.
    settings.HourLeadingZero = hourEnd - hourAt >= 2;
    // A lower-case h alone is not enough: without a marker letter the hour stays in 24-hour form.
    settings.TwelveHour = format.at(hourAt) == u'h' && markerAt >= 0;
    settings.MarkerBeforeTime = markerAt >= 0 && markerAt < hourAt;

    const qsizetype minuteAt = format.indexOf(u'm', hourEnd);
    const QString separator = format.mid(hourEnd, minuteAt - hourEnd);
    // For "h:mm AP" the hour run ends at 1 and the first m is at 2, giving ":". The default stays
    // when no m follows the hour run, when the m follows it directly, or when the text between
    // them holds a quote.
    if (minuteAt > hourEnd && !separator.contains(u'\''))
        settings.TimeSeparator = separator;
    return settings;
}
