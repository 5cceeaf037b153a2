/*
 * Runs one TimeInt call on a client and times it. It records either the value or the ESockError's
 * kind and message; Describe renders the result as, for example, "value 42 after 5 ms".
 */
#include "TimeQuery.h"

#include "NMTime.h"

#include <QElapsedTimer>

QByteArray TOutcome::Describe() const
{
    const QString what =
        Value ? QStringLiteral("value %1").arg(*Value) : QStringLiteral("error \"%1\"").arg(Error);
    return QStringLiteral("%1 after %2 ms").arg(what).arg(Ms).toUtf8();
}

TOutcome Query(TNMTime &client)
{
    TOutcome outcome;
    QElapsedTimer clock;
    clock.start();
    try {
        outcome.Value = client.TimeInt();
    } catch (const ESockError &error) {
        outcome.Failure = error.Kind();
        outcome.Error = error.Message();
    }
    outcome.Ms = clock.elapsed();
    return outcome;
}
