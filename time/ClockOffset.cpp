#include "ClockOffset.h"

#include <cassert>
#include <charconv>

namespace quorvel {

std::string OffsetArgument(TClockOffset offset)
{
    assert(offset >= -kMaxClockOffset && offset <= kMaxClockOffset);
    return std::string(kOffsetArgumentPrefix) + std::to_string(offset.count());
}

std::optional<TClockOffset> ParseOffsetArgument(std::string_view argument) noexcept
{
    if (!argument.starts_with(kOffsetArgumentPrefix))
        return std::nullopt;
    const std::string_view number = argument.substr(kOffsetArgumentPrefix.size());
    const std::string_view digits = number.starts_with('-') ? number.substr(1) : number;
    // The one spelling OffsetArgument writes: no leading zero, no "-0"; from_chars refuses
    // the rest (a "+", blanks, other characters).
    if (digits.empty() || (digits.front() == '0' && number != "0"))
        return std::nullopt;

    TClockOffset::rep count = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), count);
    if (error != std::errc{} || end != number.data() + number.size())
        return std::nullopt;
    const TClockOffset offset{count};
    if (offset < -kMaxClockOffset || offset > kMaxClockOffset)
        return std::nullopt;
    return offset;
}

TSettableDecision DecideMovedClock(TClockInstant now, TClockOffset offset,
                                   std::chrono::sys_days buildDay) noexcept
{
    using namespace std::chrono;
    assert(offset >= -kMaxClockOffset && offset <= kMaxClockOffset);
    // Rounded down, as the system drops a record's milliseconds: the instant judged is the
    // one set.
    return TSettableDecision::ForInstant(TClockInstant{floor<seconds>(now + offset)}, buildDay);
}

} // namespace quorvel
