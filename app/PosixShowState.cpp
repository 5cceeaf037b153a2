#include "ShowState.h"

#include <QWidget>

// X11 and Wayland pass no show request to a program; the window manager places it.
void ShowAsStarted(QWidget &form)
{
    form.show();
}
