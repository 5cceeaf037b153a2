#pragma once
// The user's date and time display settings, as the display form needs them. Read at
// start and again when the system announces a change of settings.

#include <QLocale>
#include <QString>

struct TFormatSettings
{
    QLocale Locale = QLocale::c();
    QString ShortDateFormat = QStringLiteral("M/d/yy"); // QLocale date format syntax
    QString TimeSeparator = QStringLiteral(":");
    bool HourLeadingZero = false;
    bool TwelveHour = false;
    bool MarkerBeforeTime = false;
    QString AmMarker = QStringLiteral("AM");
    QString PmMarker = QStringLiteral("PM");
};

// The C/POSIX locale counts as settings that cannot be read: the defaults above apply
// ("M/d/yy" with "/", and ":" between hours, minutes and seconds).
TFormatSettings ReadFormatSettings(const QLocale &locale = QLocale());
