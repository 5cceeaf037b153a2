#pragma once
// The causes of a failed query as the user reads them beside the status line: one
// short Japanese sentence each, naming the server and what went wrong.

#include <QString>

namespace sockcause {

QString NoServer();
QString BadPort(const QString &host);
QString BadBrackets(const QString &host);
QString NotIPv6InBrackets(const QString &host);
QString NoNameBeforePort(const QString &host);
QString Unspecified(const QString &host);
QString BadName(const QString &name);
QString OnlyUnspecified(const QString &name);
QString CannotResolve(const QString &name);

QString LookupTimedOut(const QString &name, int timeOutMs);
QString ConnectTimedOut(const QString &server, int timeOutMs);
QString AnswerTimedOut(const QString &server, int timeOutMs);

QString Refused(const QString &server);
QString Unreachable(const QString &server);
QString CannotConnect(const QString &server, const QString &systemText);

QString ShortAnswer(const QString &server, qint64 got, qint64 wanted);
QString Reset(const QString &server);

QString Interrupted(const QString &server);
QString StillRunning(const QString &server);

} // namespace sockcause
