#pragma once
// Keeping the tests away from the real clock: whether a process could change it, read
// from /proc rather than through the code under test, and a way for a test program to
// start over without the right before it does anything else.

#include <QStringList>
#include <sys/types.h>

// setpriv's options that run a program without CAP_SYS_TIME and keep it from regaining
// it, ending in "--" before the program. As a user without CAP_SETPCAP setpriv cannot
// narrow the bounding set and goes on without saying so; check the result in /proc.
QStringList WithoutClockPrivilegeOptions();

// True unless /proc/PID/status shows that the process neither holds CAP_SYS_TIME
// (effective, permitted or ambient set) nor, running as root, can regain it from the
// bounding set on its next exec. Unreadable counts as held.
bool MayHoldClockPrivilege(pid_t pid);

// Stricter, for a service that runs as root: true only when /proc/PID/status shows
// CAP_SYS_TIME clear in every set, the bounding set included.
bool ClockPrivilegeGoneForGood(pid_t pid);

// Called first in main(): when this process may hold CAP_SYS_TIME, runs the same program
// again in its place under setpriv without it. Returns when the process lacks the right,
// or when it cannot be dropped (the tests then skip).
void RestartWithoutClockPrivilege(char **argv);
