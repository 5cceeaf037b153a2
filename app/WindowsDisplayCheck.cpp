/*
 * On Windows the display check always passes and the watch does nothing.
 */
#include "DisplayCheck.h"

QString NoDisplayMessage(int /*argc*/, const char *const * /*argv*/)
{
    return {};
}

TPlatformStartWatch::TPlatformStartWatch(int /*argc*/, const char *const * /*argv*/) {}

TPlatformStartWatch::~TPlatformStartWatch() = default;
