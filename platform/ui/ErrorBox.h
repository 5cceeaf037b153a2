#pragma once
// The error box: the last stop of every error that escapes a handler. Modal, one OK
// button, the stop icon, the application title as caption.

#include <QString>

class Exception;

// One of the program's own errors: its message is written for the user.
void ShowException(const Exception &error);

// An error from outside the program's own family (std::bad_alloc and the like; nothing
// when it was no std::exception at all). Its words are English and meant for a developer:
// they go to the log (quorvel.ui), and the user reads the Japanese sentence this gives,
// that the cause is unknown.
QString ForeignErrorCause(const char *what);

// The same, shown in the error box.
void ShowForeignError(const char *what);
