#include "FontStandIns.h"

#include "Fonts.h"

#include <cstring>

// The IPA faces come first: drawn to the same metrics as the design's faces.
QStringList FontStandIns(const char *designFamily)
{
    if (std::strcmp(designFamily, kProportionalGothic) == 0)
        return {QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"),
                QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic"),
                QStringLiteral("TakaoPGothic")};
    return {QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
            QStringLiteral("VL Gothic"), QStringLiteral("TakaoGothic")};
}
