// QuorvelSetClock: sets the computer's clock and does nothing else. The window starts it
// elevated, after the administrator's confirmation, when it may not set the clock itself.
// It takes one argument (ClockOffset.h), reads its own clock, moves it by the offset, asks
// the settable-time rule again and calls SetSystemTime. It shows nothing: its exit code
// (SetClockExit.h) is its whole answer.

#include "ClockOffset.h"
#include "SetClockExit.h"
#include "SettableTime.h"
#include "SystemTime.h"

#include <windows.h>

#include <bit>
#include <optional>
#include <string>

namespace {

using quorvel::TSetClockOutcome;

// The argument as ASCII, the only characters its form has; nothing when another is in it.
std::optional<std::string> AsciiOf(const wchar_t *argument)
{
    std::string ascii;
    for (const wchar_t *c = argument; *c; ++c) {
        if (*c > 0x7F)
            return std::nullopt;
        ascii += static_cast<char>(*c);
    }
    return ascii;
}

quorvel::TSetClockReport SetClock(int argc, wchar_t **argv)
{
    std::optional<quorvel::TClockOffset> offset;
    if (argc == 2)
        if (const std::optional<std::string> argument = AsciiOf(argv[1]))
            offset = quorvel::ParseOffsetArgument(*argument);
    if (!offset)
        return {TSetClockOutcome::BadArgument};

    // The clock in the record the system sets it from; the record is SYSTEMTIME field for
    // field.
    static_assert(sizeof(SYSTEMTIME) == sizeof(quorvel::TSystemTime));
    SYSTEMTIME clock{};
    ::GetSystemTime(&clock);
    const std::optional<quorvel::TClockInstant> now =
        quorvel::SystemTimeToInstant(std::bit_cast<quorvel::TSystemTime>(clock));
    if (!now)
        return {TSetClockOutcome::SystemRefused, ERROR_INVALID_TIME};
    const quorvel::TSettableDecision decision =
        quorvel::DecideMovedClock(*now, *offset, quorvel::BuildDay());
    if (!decision.Time)
        return {quorvel::SetClockOutcomeOf(decision.Kind)};

    const auto st = std::bit_cast<SYSTEMTIME>(quorvel::SystemTimeOf(decision.Time->Utc()));
    if (::SetSystemTime(&st) != FALSE)
        return {TSetClockOutcome::Set};
    // Error codes are 16 bits wide; the mask only guards the exit code's form.
    return {TSetClockOutcome::SystemRefused, ::GetLastError() & 0xFFFFu};
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    return static_cast<int>(quorvel::SetClockExitCode(SetClock(argc, argv)));
}
