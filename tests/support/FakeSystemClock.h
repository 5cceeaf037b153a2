#pragma once
// Stands in for the system clock: records every instant it is asked to set and answers
// as told, so no test ever changes the real clock. Like every backend it is only handed
// times the settable-time rule passed.

#include "SystemClock.h"

#include <QList>

class TFakeSystemClock : public ISystemClock
{
public:
    struct TLog
    {
        QList<TClockInstant> Instants;
        QList<TClockInstant> Readings; // the computer's clock at each instant's reading
        bool Accept = true;
        TClockKind Refusal = TClockKind::SystemRefused;
    };

    explicit TFakeSystemClock(TLog &log) : FLog(log) {}

    QString BackendName() const override { return QStringLiteral("fake"); }

protected:
    TClockResult Apply(const quorvel::TSettableTime &time, TClockInstant readAt) override
    {
        FLog.Instants.append(time.Utc());
        FLog.Readings.append(readAt);
        return FLog.Accept
                   ? TClockResult::Success()
                   : TClockResult::Failure(FLog.Refusal, QStringLiteral("fake clock refused"));
    }

private:
    TLog &FLog;
};
