#pragma once
// A throw-away bus daemon of the system type, under the installed system bus policies
// (/usr/share/dbus-1/system.d, /etc/dbus-1/system.d), so the real system services accept
// it as their bus and obey the same rules as on the machine's own. It activates nothing.

#include "PrivateBus.h"

class TPrivateSystemBus : public TPrivateBus
{
public:
    TPrivateSystemBus();
};
