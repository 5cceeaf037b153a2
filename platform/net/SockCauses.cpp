/*
 * Turns a failure kind into the sentence the user reads. SockCauseText picks the kind's UTF-8
 * pattern, and each SockFailure overload fills its placeholders with the quoted server, the
 * time-out in seconds or the byte counts, then pairs the sentence with its kind in an ESockError.
 * Quoted keeps a long server short and spells invisible characters as code points.
 */
#include "SockCauses.h"

#include "Texts.h"

namespace {

// Counts code points, not UTF-16 units: a surrogate pair is one character.
constexpr qsizetype kLongestQuote = 64; // characters of the server's text a cause shows

QString Sentence(TSockFailure kind)
{
    return QString::fromUtf8(SockCauseText(kind));
}

// As the user counts time: "5", "0.3".
QString Seconds(std::chrono::milliseconds duration)
{
    // Three significant digits: 500 ms gives "0.5", 5000 ms gives "5", 1234 ms gives "1.23".
    return QString::number(std::chrono::duration<double>(duration).count(), 'g', 3);
}

// The server as a cause names it: at most its first kLongestQuote characters, then "…".
// Characters nobody sees show as their code: a direction control would turn the rest of
// the sentence around, and a joiner may be what the cause is about.
QString Quoted(const QString &server)
{
    QString quote;
    // shown rises once per loop, one per character appended, while at advances by one or two
    // UTF-16 units.
    qsizetype shown = 0;
    for (qsizetype at = 0; at < server.size(); ++shown) {
        // The ellipsis comes only when a 65th character exists: a server of exactly 64 characters
        // ends the loop first and comes back whole.
        if (shown == kLongestQuote)
            return quote + u'…';
        char32_t c = server.at(at).unicode();
        qsizetype units = 1;
        // A lone high surrogate, or one at the very end, stays a single unit and is judged by its
        // own category.
        if (QChar::isHighSurrogate(c) && at + 1 < server.size() &&
            server.at(at + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(server.at(at), server.at(at + 1));
            units = 2;
        }
        const QChar::Category category = QChar::category(c);
        // Format characters cover direction controls and joiners, controls cover tabs and
        // newlines; U+200D comes out as "<U+200D>" and a tab as "<U+0009>" through the four-digit
        // zero padding.
        if (category == QChar::Other_Format || category == QChar::Other_Control)
            quote += QStringLiteral("<U+%1>").arg(QString::number(uint(c), 16).toUpper(), 4, u'0');
        else
            quote += QStringView(server).mid(at, units);
        at += units;
    }
    return quote;
}

} // namespace

const char *SockCauseText(TSockFailure kind) noexcept
{
    using F = TSockFailure;
    switch (kind) {
    case F::NoServer:
        return texts::kSockNoServer;
    case F::BadPort:
        return texts::kSockBadPort;
    case F::BadBrackets:
        return texts::kSockBadBrackets;
    case F::NotIPv6InBrackets:
        return texts::kSockNotIPv6InBrackets;
    case F::NoNameBeforePort:
        return texts::kSockNoNameBeforePort;
    case F::Unspecified:
        return texts::kSockUnspecified;
    case F::NotDottedQuad:
        return texts::kSockNotDottedQuad;
    case F::NameTooLong:
        return texts::kSockNameTooLong;
    case F::InvisibleCharacter:
        return texts::kSockInvisibleCharacter;
    case F::Broadcast:
        return texts::kSockBroadcast;
    case F::Multicast:
        return texts::kSockMulticast;
    case F::UnknownScope:
        return texts::kSockUnknownScope;
    case F::BadName:
        return texts::kSockBadName;
    case F::CannotResolve:
        return texts::kSockCannotResolve;
    case F::OnlyUnspecified:
        return texts::kSockOnlyUnspecified;
    case F::LookupTimedOut:
        return texts::kSockLookupTimedOut;
    case F::Refused:
        return texts::kSockRefused;
    case F::Unreachable:
        return texts::kSockUnreachable;
    case F::NotPermitted:
        return texts::kSockNotPermitted;
    case F::UnsupportedAddress:
        return texts::kSockUnsupportedAddress;
    case F::CannotConnect:
        return texts::kSockCannotConnect;
    case F::ConnectTimedOut:
        return texts::kSockConnectTimedOut;
    case F::Reset:
        return texts::kSockReset;
    case F::ShortAnswer:
        return texts::kSockShortAnswer;
    case F::AnswerTimedOut:
        return texts::kSockAnswerTimedOut;
    case F::StillRunning:
        return texts::kSockStillRunning;
    case F::Interrupted:
        return texts::kSockInterrupted;
    }
    return texts::kUnknownCause; // a value outside the enum
}

ESockError SockFailure(TSockFailure kind, const QString &server)
{
    QString sentence = Sentence(kind);
    // Patterns without %1 are used as they stand; calling arg on them would make Qt warn of a
    // missing placeholder.
    if (sentence.contains(u"%1"))
        sentence = sentence.arg(Quoted(server));
    return ESockError(kind, sentence);
}

ESockError SockFailure(TSockFailure kind, const QString &server, std::chrono::milliseconds timeOut)
{
    // Both values go in one arg call, filling %1 and %2 in one pass; 2500 ms reads "2.5".
    return ESockError(kind, Sentence(kind).arg(Quoted(server), Seconds(timeOut)));
}

ESockError SockFailure(TSockFailure kind, const QString &server, qint64 got, qint64 wanted)
{
    // One pass: a % in the server's text (an IPv6 scope) is no placeholder.
    return ESockError(
        kind, Sentence(kind).arg(Quoted(server), QString::number(got), QString::number(wanted)));
}
