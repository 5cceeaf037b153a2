/*
 * Defines lcUi as "quorvel.ui", letting warnings and worse through by default.
 */
#include "UiLog.h"

Q_LOGGING_CATEGORY(lcUi, "quorvel.ui", QtWarningMsg)
