/*
 * Defines lcNet; only warnings and worse show unless logging rules enable more.
 */
#include "NetLog.h"

Q_LOGGING_CATEGORY(lcNet, "quorvel.net", QtWarningMsg)
