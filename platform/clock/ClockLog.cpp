/*
 * Defines the clock logging category; only warnings and above pass by default.
 */
#include "ClockLog.h"

Q_LOGGING_CATEGORY(lcClock, "quorvel.clock", QtWarningMsg)
