#pragma once
// Test output and data rows name a clock result's kind rather than its number.

#include "ClockKind.h"

#include <QByteArray>
#include <QMetaType>

Q_DECLARE_METATYPE(TClockKind)

inline char *toString(TClockKind kind)
{
    return qstrdup(KindName(kind));
}
