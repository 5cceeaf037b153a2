#pragma once
// Why setting the clock failed, as one short sentence for the status bar's tooltip.

#include <QString>
#include <chrono>

namespace clockcause {

QString InvalidRecord(int year, int month, int day, int hour, int minute, int second);
QString BeforeBuildDay(std::chrono::year_month_day built);

// The user's privileges.
QString NoPrivilege(); // clock_settime without CAP_SYS_TIME
QString PasswordDeclined();
QString NoPasswordAgent();
QString PasswordTimedOut();

QString AutomaticSync();

// Reaching the time service.
QString NoBus(const QString &detail);
QString BusSilent(std::chrono::milliseconds bound);
QString BusLost();
QString NoTimeService();
QString Abandoned();

QString TimeRejected();
QString ServiceRefused(const QString &errorName);
QString SystemRefused(const QString &detail);

} // namespace clockcause
