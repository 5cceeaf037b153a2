#pragma once
// What screen readers are told about the design's own controls. A panel is spoken by
// its accessible name when it has one (a time panel by the label panel beside it) and
// then carries its text, the time, as description; the status bar is a status bar
// whose value is the message shown, its description the cause.

// Idempotent; the design loader calls it.
void InstallAccessibleInterfaces();
