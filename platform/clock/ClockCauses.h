#pragma once
// Why setting the clock failed, as one short Japanese sentence for the status bar's
// tooltip. The system's own words (error names, messages, addresses) go to the log only.

#include <QString>
#include <chrono>

namespace clockcause {

QString InvalidRecord(int year, int month, int day, int hour, int minute, int second);
QString BeforeBuildDay(std::chrono::year_month_day built);
QString TooFarAhead(std::chrono::years plausible, std::chrono::year_month_day ceiling);
// The server answered 0: it does not know the time.
QString UnknownServerTime();

// The user's privileges.
QString NoPrivilege();  // Windows: SE_SYSTEMTIME_NAME not held
QString NoCapSysTime(); // clock_settime without CAP_SYS_TIME
QString PasswordDeclined();
QString NoPasswordAgent();
QString PasswordTimedOut();

QString AutomaticSync();

// Reaching the time service.
QString NoBus();
QString BusSilent(std::chrono::milliseconds bound);
QString BusLost();
QString NoTimeService();
QString Abandoned();

QString TimeRejected();
QString ServiceRefused();
QString SystemRefused();

// No authorisation service (polkit) on the system bus: nobody can grant the right.
QString NoAuthorisationService();

} // namespace clockcause
