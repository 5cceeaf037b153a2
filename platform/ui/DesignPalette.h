#pragma once
// The classic system colours a design table refers to, and a window palette made from
// them alone: a form built on it looks as designed under any desktop theme, dark or
// high-contrast, and keeps looking so when the theme changes while it runs.

#include <QColor>
#include <QPalette>

class QStyle;

inline constexpr QRgb kClassicWindowText = qRgb(0, 0, 0);
inline constexpr QRgb kClassicButtonFace = qRgb(240, 240, 240);

// Every role of every colour group is set, so nothing falls through to the application's
// palette. `window` is the form's background.
QPalette DesignPalette(const QColor &window);

// Fusion, one instance for the application's lifetime, owned by the application object.
QStyle *DesignStyle();
