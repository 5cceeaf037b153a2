#include "FontStandIns.h"

#include "Fonts.h"

#include <cstring>

// Outside Japanese Windows the design's faces are an optional feature: Windows' own Japanese
// faces stand in, then the free ones drawn to the design's metrics, which Wine lists from its
// host, then a Latin sans face. With none of them Qt would take the first face it knows,
// under Wine a serif one, for Latin text and digits.
QStringList FontStandIns(const char *designFamily)
{
    if (std::strcmp(designFamily, kProportionalGothic) == 0)
        return {QStringLiteral("Yu Gothic UI"),     QStringLiteral("Meiryo UI"),
                QStringLiteral("BIZ UDPGothic"),    QStringLiteral("MS UI Gothic"),
                QStringLiteral("IPAPGothic"),       QStringLiteral("IPAexGothic"),
                QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Segoe UI"),
                QStringLiteral("Tahoma"),           QStringLiteral("DejaVu Sans")};
    // Fixed-pitch faces first, for a clock whose digits do not shift as they change.
    return {QStringLiteral("BIZ UDGothic"),
            QStringLiteral("IPAGothic"),
            QStringLiteral("Noto Sans Mono CJK JP"),
            QStringLiteral("Yu Gothic UI"),
            QStringLiteral("Meiryo UI"),
            QStringLiteral("MS UI Gothic"),
            QStringLiteral("Consolas"),
            QStringLiteral("DejaVu Sans Mono")};
}
