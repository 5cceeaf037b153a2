#pragma once
// The status bar's tooltip as a hover shows it: whole on the screen, its text uncut, and
// how readable it is on the design's tip colour. For the look of the window on Linux and
// under Wine alike.

#include "TextContrast.h"

#include <QRgb>
#include <QString>

class TStatusBar;

// The design's, a classic tip's.
inline constexpr QRgb kTipBackground = qRgb(255, 255, 225);

// Shows the bar's tooltip, measures it and hides it again. Empty when it sat whole on the
// screen with room for its text; otherwise why not, and `measured` is not filled.
QString MeasureCauseTip(TStatusBar &bar, TTextContrast &measured);
