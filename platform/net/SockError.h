#pragma once
// Every failure of a socket component: lookup, connect, read, time-out, refusal. The
// kind is what code decides by; the message is one short sentence for the user saying
// what went wrong (made from the kind by SockFailure()).

#include "Exception.h"

enum class TSockFailure
{
    // The server field's text
    NoServer,
    BadPort,
    BadBrackets,
    NotIPv6InBrackets,
    NoNameBeforePort,
    Unspecified,
    NotDottedQuad,
    NameTooLong,
    InvisibleCharacter,
    Broadcast,
    Multicast,
    UnknownScope,
    // The name lookup
    BadName,
    CannotResolve,
    OnlyUnspecified,
    LookupTimedOut,
    // The connection
    Refused,
    Unreachable,
    NotPermitted,
    UnsupportedAddress,
    CannotConnect, // whatever else the system reports
    ConnectTimedOut,
    // The answer
    Reset,
    ShortAnswer,
    AnswerTimedOut,
    // The query as a whole
    StillRunning,
    Interrupted,
};

class ESockError : public Exception
{
public:
    ESockError(TSockFailure kind, const QString &message) : Exception(message), FKind(kind) {}

    TSockFailure Kind() const noexcept { return FKind; }

private:
    TSockFailure FKind;
};
