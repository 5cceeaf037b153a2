/*
 * Maps the helper's outcomes to exit codes and back. Each refusal has a fixed code just above
 * kSetClockOwnCode. A system refusal puts the system's error in the low 16 bits above
 * kSetClockOwnCode + kSetClockSystemError. Any code that fits neither form reads back as Foreign.
 * SetClockOutcomeOf turns the rule's refusal of the moved clock into the outcome the helper
 * reports.
 */
#include "SetClockExit.h"

#include <cassert>

namespace quorvel {
namespace {

// These are 0x2000'0001 .. 0x2000'0003. All lie below 0x2001'0000, so none can be read as a system
// refusal.
constexpr std::uint32_t kBadArgument = kSetClockOwnCode + 1;
constexpr std::uint32_t kBeforeBuildDay = kSetClockOwnCode + 2;
constexpr std::uint32_t kTooFarAhead = kSetClockOwnCode + 3;
constexpr std::uint32_t kSystemRefused = kSetClockOwnCode + kSetClockSystemError;
// 0xFFFF: the 16 bits that carry the system's error code.
constexpr std::uint32_t kSystemErrorMask = kSetClockSystemError - 1;

} // namespace

std::uint32_t SetClockExitCode(TSetClockReport report) noexcept
{
    switch (report.Outcome) {
    case TSetClockOutcome::Set:
        return 0;
    case TSetClockOutcome::BadArgument:
        return kBadArgument;
    case TSetClockOutcome::BeforeBuildDay:
        return kBeforeBuildDay;
    case TSetClockOutcome::TooFarAhead:
        return kTooFarAhead;
    case TSetClockOutcome::SystemRefused:
        assert(report.Code <= kSystemErrorMask);
        // Example: error 5 gives 0x2001'0000 + 5 = 0x2001'0005.
        return kSystemRefused + (report.Code & kSystemErrorMask);
    case TSetClockOutcome::Foreign:
        break;
    }
    // Reached only for Foreign. When NDEBUG is set, the assert is compiled out and kBadArgument is
    // returned.
    assert(false && "the helper has no code of its own for a foreign outcome");
    return kBadArgument;
}

TSetClockReport SetClockReportOf(std::uint32_t exitCode) noexcept
{
    switch (exitCode) {
    case 0:
        return {TSetClockOutcome::Set};
    case kBadArgument:
        return {TSetClockOutcome::BadArgument};
    case kBeforeBuildDay:
        return {TSetClockOutcome::BeforeBuildDay};
    case kTooFarAhead:
        return {TSetClockOutcome::TooFarAhead};
    }
    // Clearing the low 16 bits of 0x2001'0005 leaves kSystemRefused, so the report is
    // SystemRefused with Code 5. A crash's 0xC0000005 leaves 0xC000'0000 and reads as Foreign.
    if ((exitCode & ~kSystemErrorMask) == kSystemRefused)
        return {TSetClockOutcome::SystemRefused, exitCode & kSystemErrorMask};
    return {TSetClockOutcome::Foreign, exitCode};
}

TSetClockOutcome SetClockOutcomeOf(TSettableKind kind) noexcept
{
    switch (kind) {
    case TSettableKind::BeforeBuildDay:
        return TSetClockOutcome::BeforeBuildDay;
    case TSettableKind::TooFarAhead:
        return TSetClockOutcome::TooFarAhead;
    case TSettableKind::Settable:
    case TSettableKind::UnknownTime:
        // Only an instant is judged here, never a server's answer, and a settable one is set.
        break;
    }
    assert(false && "no refusal of an instant");
    return TSetClockOutcome::BadArgument;
}

} // namespace quorvel
