#pragma once
// Why setting the clock failed, as one short Japanese sentence for the status bar's
// tooltip. The sentences live in Texts.h; this is the one place that picks a kind's
// sentence and fills in its fields.

#include "ClockKind.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>

namespace clockcause {

// The sentence for `kind`, its numbered fields filled from `fields` in order:
//   BeforeBuildDay: Day(build day)
//   TooFarAhead: Years(plausible), Day(ceiling)
//   BusSilent: Seconds(bound)
//   ServiceSilent: Seconds(bound)
//   HelperMissing: the helper's file name
//   HelperNotStarted, HelperFailed: Code(the system's error or the helper's exit code)
//   HelperSilent: Seconds(bound)
// Empty for Ok.
QString CauseText(TClockKind kind, const QStringList &fields = {});

// Fields as the sentences show them.
QString Day(std::chrono::year_month_day date); // 2026-05-10
QString Years(std::chrono::years years);
QString Seconds(std::chrono::milliseconds bound); // whole seconds, rounded down
// In decimal up to 16 bits, as the system's error codes are looked up ("1314"); wider
// codes in hexadecimal, as crash codes are ("0xC0000005").
QString Code(std::uint32_t code);

} // namespace clockcause
