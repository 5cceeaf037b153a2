#pragma once
// The one argument the Windows clock helper takes: how far to move the clock, the server's
// time less the computer's clock when the answer came. The window writes it; the helper
// reads its own clock, moves it by the offset and asks the settable-time rule again, so
// the time spent at the administrator's confirmation does not leave the clock behind.
// Plain C++, no I/O.

#include "SettableTime.h"
#include "SystemTime.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

using TClockOffset = std::chrono::microseconds;

// No clock a record can show is further than this from a settable time; a larger offset is
// garbage, and the bound keeps the helper's arithmetic clear of overflow.
inline constexpr TClockOffset kMaxClockOffset =
    std::chrono::duration_cast<TClockOffset>(std::chrono::years{30'000});

// "--offset-us=-1500000": the prefix, then the offset in decimal microseconds.
inline constexpr std::string_view kOffsetArgumentPrefix = "--offset-us=";

// Precondition: the offset lies within +-kMaxClockOffset.
std::string OffsetArgument(TClockOffset offset);

// The offset an argument carries; nothing for any text OffsetArgument does not write
// (a sign "+", leading zeros, "-0", blanks, other prefixes) or an offset past the bound.
std::optional<TClockOffset> ParseOffsetArgument(std::string_view argument) noexcept;

// What the helper may set: its clock reading `now` moved by `offset`, to the whole second
// (the record it hands the system carries milliseconds 0), judged by the rule.
// Precondition: the offset lies within +-kMaxClockOffset.
TSettableDecision DecideMovedClock(TClockInstant now, TClockOffset offset,
                                   std::chrono::sys_days buildDay) noexcept;

} // namespace quorvel
