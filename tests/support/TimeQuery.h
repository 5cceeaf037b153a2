#pragma once
// One query of the time client, timed, with what it gave: the value, or the failure's kind
// and sentence. For the time client's tests on Linux and under Wine alike.

#include "SockError.h"

#include <QByteArray>
#include <QString>
#include <optional>

class TNMTime;

struct TOutcome
{
    std::optional<quint32> Value;
    std::optional<TSockFailure> Failure;
    QString Error;
    qint64 Ms = 0;

    QByteArray Describe() const;
};

// Any error other than ESockError escapes and fails the test.
TOutcome Query(TNMTime &client);
