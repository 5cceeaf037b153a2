/*
 * Gives the no-display line, decoded from the UTF-8 text in texts.
 */
#include "DisplayCheck.h"

#include "Texts.h"

QString NoDisplayLine()
{
    return QString::fromUtf8(texts::kNoDisplay);
}
