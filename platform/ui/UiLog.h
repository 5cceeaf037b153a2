#pragma once
// The window layer's logging category: errors from outside the program's own family, in
// the words they carry. Warnings are on by default.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcUi)
