/*
 * Searches PATH first, then /usr/sbin and /sbin, and returns an empty string if neither has the
 * tool.
 */
#include "ToolPath.h"

#include <QStandardPaths>

QString FindTool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}
