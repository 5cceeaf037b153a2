#include "SockCauses.h"

#include "Texts.h"

namespace {

QString Sentence(TSockFailure kind)
{
    return QString::fromUtf8(SockCauseText(kind));
}

// As the user counts time: "5", "0.3".
QString Seconds(std::chrono::milliseconds duration)
{
    return QString::number(std::chrono::duration<double>(duration).count(), 'g', 3);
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
    if (sentence.contains(u"%1"))
        sentence = sentence.arg(server);
    return ESockError(kind, sentence);
}

ESockError SockFailure(TSockFailure kind, const QString &server, std::chrono::milliseconds timeOut)
{
    return ESockError(kind, Sentence(kind).arg(server, Seconds(timeOut)));
}

ESockError SockFailure(TSockFailure kind, const QString &server, qint64 got, qint64 wanted)
{
    return ESockError(kind, Sentence(kind).arg(server).arg(got).arg(wanted));
}
