#include "RunningMark.h"

#include <windows.h>

void HoldRunningMark()
{
    // Never closed: the system releases it with the process, a crash included. Should it fail,
    // only the installer's check goes blind; the program itself does not depend on it.
    CreateMutexW(nullptr, FALSE, QUORVEL_RUNNING_MARK);
}
