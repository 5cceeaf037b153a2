#pragma once
// The two Japanese Gothic faces that design tables name, a proportional and a fixed-pitch
// one. They are mapped onto metric-compatible free faces, then onto any Japanese sans face.

#include <QFont>

inline constexpr char kProportionalGothic[] = "ＭＳ Ｐゴシック";
inline constexpr char kFixedGothic[] = "ＭＳ ゴシック";

// family: one of the two names above; pixelSize in device-independent pixels. The first
// call maps the design faces onto the installed stand-ins, for the whole program.
QFont DesignFont(const char *family, int pixelSize, bool bold = false);
