#pragma once
// The clock layer's logging category: every failure to set the clock is logged here with
// its cause. Off by default; QT_LOGGING_RULES="quorvel.clock.info=true" shows it.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcClock)
