#pragma once

#include <QIcon>

// The application icon, embedded so it is available without files on disk: every size of
// the hicolor set (32 px is MAINICON itself), or MAINICON alone where the set is missing.
QIcon MainIcon();
