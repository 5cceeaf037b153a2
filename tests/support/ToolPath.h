#pragma once
// Where a command-line tool the tests drive is installed. Daemons such as xinetd live in
// sbin folders, which a non-root PATH often lacks.

#include <QString>

// Empty when the tool is not installed.
QString FindTool(const QString &name);
