/*
 * Turns a TClockKind into the sentence kept in Texts.h and fills that sentence's numbered fields.
 * SentenceOf is the single switch from kind to sentence, and CauseText applies the fields. Day,
 * Years, Seconds and Code format dates, year counts, seconds and error codes the way the sentences
 * show them.
 */
#include "ClockCauses.h"

#include "Texts.h"

namespace clockcause {
namespace {

const char *SentenceOf(TClockKind kind) noexcept
{
    switch (kind) {
    case TClockKind::Ok:
        return "";
    case TClockKind::BeforeBuildDay:
        return texts::kClockBeforeBuildDay;
    case TClockKind::TooFarAhead:
        return texts::kClockTooFarAhead;
    case TClockKind::UnknownServerTime:
        return texts::kClockUnknownServerTime;
    case TClockKind::NoClock:
        return texts::kNoClock;
    case TClockKind::NoPrivilege:
        return texts::kClockNoPrivilege;
    case TClockKind::NoCapSysTime:
        return texts::kClockNoCapSysTime;
    case TClockKind::PasswordDeclined:
        return texts::kClockPasswordDeclined;
    case TClockKind::NoPasswordAgent:
        return texts::kClockNoPasswordAgent;
    case TClockKind::NoAuthorisationService:
        return texts::kClockNoAuthorisationService;
    case TClockKind::AutomaticSync:
        return texts::kClockAutomaticSync;
    case TClockKind::NoBus:
        return texts::kClockNoBus;
    case TClockKind::BusSilent:
        return texts::kClockBusSilent;
    case TClockKind::BusLost:
        return texts::kClockBusLost;
    case TClockKind::NoTimeService:
        return texts::kClockNoTimeService;
    case TClockKind::ServiceSilent:
        return texts::kClockServiceSilent;
    case TClockKind::Abandoned:
        return texts::kClockAbandoned;
    case TClockKind::TimeRejected:
        return texts::kClockTimeRejected;
    case TClockKind::ServiceRefused:
        return texts::kClockServiceRefused;
    case TClockKind::SystemRefused:
        return texts::kClockSystemRefused;
    case TClockKind::ConfirmationDeclined:
        return texts::kClockConfirmationDeclined;
    case TClockKind::HelperMissing:
        return texts::kClockHelperMissing;
    case TClockKind::HelperNotStarted:
        return texts::kClockHelperNotStarted;
    case TClockKind::HelperSilent:
        return texts::kClockHelperSilent;
    case TClockKind::HelperFailed:
        return texts::kClockHelperFailed;
    }
    // Reached only for a value outside the kinds listed above, which then shows the unknown-cause
    // text.
    return texts::kUnknownCause;
}

} // namespace

QString CauseText(TClockKind kind, const QStringList &fields)
{
    QString text = QString::fromUtf8(SentenceOf(kind));
    // Each arg call fills the lowest-numbered placeholder still present, so the fields land in %1,
    // %2 order. TooFarAhead, for example, takes Years and then Day.
    for (const QString &field : fields)
        text = text.arg(field);
    return text;
}

QString Day(std::chrono::year_month_day date)
{
    // The year is not padded, but month and day are padded to two digits, so 2026-5-1 becomes
    // "2026-05-01".
    return QStringLiteral("%1-%2-%3")
        .arg(int(date.year()))
        .arg(unsigned(date.month()), 2, 10, QLatin1Char('0'))
        .arg(unsigned(date.day()), 2, 10, QLatin1Char('0'));
}

QString Years(std::chrono::years years)
{
    return QString::number(years.count());
}

QString Seconds(std::chrono::milliseconds bound)
{
    // duration_cast truncates, so 2999 ms shows as "2".
    return QString::number(std::chrono::duration_cast<std::chrono::seconds>(bound).count());
}

QString Code(std::uint32_t code)
{
    // 65535 stays decimal, while 65536 becomes "0x00010000", padded to eight digits. Only the
    // digits are uppercased, so the prefix stays "0x".
    if (code <= 0xFFFF)
        return QString::number(code);
    return QStringLiteral("0x") + QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace clockcause
