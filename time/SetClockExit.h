#pragma once
// How the Windows clock helper ends, told by its exit code: the helper writes it, the
// window reads it back. Plain C++, no I/O.

#include "SettableTime.h"

#include <cstdint>

namespace quorvel {

enum class TSetClockOutcome
{
    Set,
    BadArgument,    // not the one argument form (ClockOffset.h): nothing was done
    BeforeBuildDay, // the moved clock fell before ClockFloor(): nothing was done
    TooFarAhead,    // the moved clock fell after ClockCeiling(): nothing was done
    SystemRefused,  // SetSystemTime failed; Code is its error
    Foreign,        // a code the helper never gives (it crashed, or is not ours); Code is it
};

struct TSetClockReport
{
    TSetClockOutcome Outcome = TSetClockOutcome::Set;
    std::uint32_t Code = 0; // SystemRefused: the system's error code; Foreign: the exit code
};

// Every code but success carries bit 29, which Windows leaves to applications, so no exit
// of the system's or the C runtime's own (abort's 3, a crash's 0xC0000005) reads as one of
// the helper's.
inline constexpr std::uint32_t kSetClockOwnCode = 0x2000'0000;
// A system refusal: kSetClockOwnCode + kSetClockSystemError + the error, whose codes are
// 16 bits wide (0 .. 0xFFFF).
inline constexpr std::uint32_t kSetClockSystemError = 0x1'0000;

// Precondition: a SystemRefused report's Code is at most 0xFFFF; a Foreign one has no code.
std::uint32_t SetClockExitCode(TSetClockReport report) noexcept;
TSetClockReport SetClockReportOf(std::uint32_t exitCode) noexcept;

// The outcome of a time the rule refused. Precondition: kind is not Settable.
TSetClockOutcome SetClockOutcomeOf(TSettableKind kind) noexcept;

} // namespace quorvel
