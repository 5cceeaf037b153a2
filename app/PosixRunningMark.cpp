#include "RunningMark.h"

// Package managers replace files in use safely on these systems: nothing to announce.
void HoldRunningMark() {}
