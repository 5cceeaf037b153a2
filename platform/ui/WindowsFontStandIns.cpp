#include "FontStandIns.h"

// Windows ships the design's faces.
QStringList FontStandIns(const char * /*designFamily*/)
{
    return {};
}
