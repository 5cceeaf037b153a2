#pragma once
// The faces that stand in for a design face where the system lacks it, best first; each
// system has its own list.

#include <QStringList>

// `designFamily`: kProportionalGothic or kFixedGothic (Fonts.h).
QStringList FontStandIns(const char *designFamily);
