#pragma once
// The time client's logging category. Off by default; QT_LOGGING_RULES=
// "quorvel.net.info=true" shows every failure's cause as the user is told it.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcNet)
