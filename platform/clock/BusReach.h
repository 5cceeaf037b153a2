#pragma once
// Finding a message bus daemon that serves, within a time limit, only when the clock is set.
// Each entry of the bus address is tried in order on a plain socket of our own: a daemon
// counts only when it answers the opening of the handshake with OK, so a daemon that has hung,
// refuses us or speaks something else is passed over quickly, and the real connection then
// goes to an entry known to answer.

#include "SystemClock.h"

#include <QDeadlineTimer>
#include <QString>

class TBoundedWait;

// DBUS_SYSTEM_BUS_ADDRESS when set, else the system bus's well-known socket.
QString SystemBusAddress();

struct TBusReach
{
    TClockResult Result;
    QString Entry; // on success: the single-entry address whose daemon answered
};

// Tries the ';'-separated entries of `address` in order until one answers, sharing what is
// left before `deadline` among the entries not yet tried. Waits on `wait`, which an abandon
// may end early.
TBusReach ReachBus(const QString &address, QDeadlineTimer deadline, TBoundedWait &wait);
