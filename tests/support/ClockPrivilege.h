#pragma once
// Keeping the tests away from the real clock: whether a process could change it, read
// from /proc rather than through the code under test, and a way for a test program to
// start over without the right before it does anything else.

#include <sys/types.h>

// True unless /proc/PID/status shows CAP_SYS_TIME clear in both the effective and the
// bounding set; unreadable counts as held.
bool MayHoldClockPrivilege(pid_t pid);

// Called first in main(): when this process may hold CAP_SYS_TIME, runs the same program
// again in its place under setpriv without it. Returns when the process lacks the right,
// or when it cannot be dropped (the tests then skip).
void RestartWithoutClockPrivilege(char **argv);
