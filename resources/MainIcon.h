#pragma once

#include <QIcon>

// The application icon, embedded so it is available without files on disk: every size of
// the hicolor set (32 px is MAINICON's picture), each decoded when first drawn.
QIcon MainIcon();
