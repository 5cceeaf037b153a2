#pragma once
// How the main window is first shown: as the process was asked to start it, where the
// system passes such a request (a maximised or minimised shortcut, "start /min").

class QWidget;

void ShowAsStarted(QWidget &form);
