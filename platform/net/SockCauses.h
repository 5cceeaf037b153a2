#pragma once
// The sentence for each kind of socket failure as the user reads it beside the status
// line, naming the server and what went wrong.

#include "SockError.h"

#include <QString>
#include <chrono>

// The sentence's pattern (UTF-8); every kind has one.
const char *SockCauseText(TSockFailure kind) noexcept;

// The error of that kind naming server, at most its first 64 characters; NoServer names none.
ESockError SockFailure(TSockFailure kind, const QString &server = {});
// A time-out's error: what timed out after timeOut.
ESockError SockFailure(TSockFailure kind, const QString &server, std::chrono::milliseconds timeOut);
// A short answer's error: got of the wanted bytes came.
ESockError SockFailure(TSockFailure kind, const QString &server, qint64 got, qint64 wanted);
