#pragma once
// While the program runs it holds a named object that its Windows installer and uninstaller
// look for, so they stop instead of replacing or deleting files in use. Elsewhere a no-op.

// Called once, first thing in main(); the mark lasts until the process ends, however it ends.
void HoldRunningMark();
