#pragma once
// What became of a request to set the clock, as code and tests tell the outcomes apart.
// The user's sentence for each comes from CauseText() (ClockCauses.h).

#include <iterator>

enum class TClockKind
{
    Ok,
    // Refused by the settable-time rule: before any backend is asked, or by the Windows
    // helper, which asks it again for its own clock.
    BeforeBuildDay,    // before ClockFloor()
    TooFarAhead,       // after ClockCeiling()
    UnknownServerTime, // the server answered 0: it does not know the time
    NoClock,           // this system offers no way to set the clock
    // The user's privileges.
    NoPrivilege,  // Windows: SE_SYSTEMTIME_NAME not held
    NoCapSysTime, // clock_settime without CAP_SYS_TIME
    PasswordDeclined,
    NoPasswordAgent,
    NoAuthorisationService, // no polkit on the bus: nobody can grant the right
    AutomaticSync,
    // Reaching the time service.
    NoBus,
    BusSilent,
    BusLost,
    NoTimeService,
    // No answer to the request within its bound, as when a password prompt is left open.
    ServiceSilent,
    Abandoned,
    // Refusals.
    TimeRejected,
    ServiceRefused,
    SystemRefused,
    // Windows: the helper started elevated for a process that may not set the clock.
    ConfirmationDeclined, // the administrator's confirmation (UAC) was declined
    HelperMissing,        // no helper beside the program
    HelperNotStarted,     // the system did not start it, for another reason
    HelperSilent,         // the confirmation and the helper did not end in time
    HelperFailed,         // it ran and did not set the clock
};

// Every kind, in declaration order, for tables that must cover them all.
inline constexpr TClockKind kClockKinds[] = {
    TClockKind::Ok,
    TClockKind::BeforeBuildDay,
    TClockKind::TooFarAhead,
    TClockKind::UnknownServerTime,
    TClockKind::NoClock,
    TClockKind::NoPrivilege,
    TClockKind::NoCapSysTime,
    TClockKind::PasswordDeclined,
    TClockKind::NoPasswordAgent,
    TClockKind::NoAuthorisationService,
    TClockKind::AutomaticSync,
    TClockKind::NoBus,
    TClockKind::BusSilent,
    TClockKind::BusLost,
    TClockKind::NoTimeService,
    TClockKind::ServiceSilent,
    TClockKind::Abandoned,
    TClockKind::TimeRejected,
    TClockKind::ServiceRefused,
    TClockKind::SystemRefused,
    TClockKind::ConfirmationDeclined,
    TClockKind::HelperMissing,
    TClockKind::HelperNotStarted,
    TClockKind::HelperSilent,
    TClockKind::HelperFailed,
};
static_assert(static_cast<int>(kClockKinds[std::size(kClockKinds) - 1]) + 1 ==
              std::size(kClockKinds));

// The kind's name in the code ("AutomaticSync"), for the log and test output.
constexpr const char *KindName(TClockKind kind) noexcept
{
    switch (kind) {
    case TClockKind::Ok:
        return "Ok";
    case TClockKind::BeforeBuildDay:
        return "BeforeBuildDay";
    case TClockKind::TooFarAhead:
        return "TooFarAhead";
    case TClockKind::UnknownServerTime:
        return "UnknownServerTime";
    case TClockKind::NoClock:
        return "NoClock";
    case TClockKind::NoPrivilege:
        return "NoPrivilege";
    case TClockKind::NoCapSysTime:
        return "NoCapSysTime";
    case TClockKind::PasswordDeclined:
        return "PasswordDeclined";
    case TClockKind::NoPasswordAgent:
        return "NoPasswordAgent";
    case TClockKind::NoAuthorisationService:
        return "NoAuthorisationService";
    case TClockKind::AutomaticSync:
        return "AutomaticSync";
    case TClockKind::NoBus:
        return "NoBus";
    case TClockKind::BusSilent:
        return "BusSilent";
    case TClockKind::BusLost:
        return "BusLost";
    case TClockKind::NoTimeService:
        return "NoTimeService";
    case TClockKind::ServiceSilent:
        return "ServiceSilent";
    case TClockKind::Abandoned:
        return "Abandoned";
    case TClockKind::TimeRejected:
        return "TimeRejected";
    case TClockKind::ServiceRefused:
        return "ServiceRefused";
    case TClockKind::SystemRefused:
        return "SystemRefused";
    case TClockKind::ConfirmationDeclined:
        return "ConfirmationDeclined";
    case TClockKind::HelperMissing:
        return "HelperMissing";
    case TClockKind::HelperNotStarted:
        return "HelperNotStarted";
    case TClockKind::HelperSilent:
        return "HelperSilent";
    case TClockKind::HelperFailed:
        return "HelperFailed";
    }
    return "?";
}
