#pragma once
// The causes of a failed query as the user reads them beside the status line: one
// short Japanese sentence each, naming the server and what went wrong. The system's
// own wording never goes in: it is English whatever the user's language.

#include <QString>

namespace sockcause {

QString NoServer();
QString BadPort(const QString &host);
QString BadBrackets(const QString &host);
QString NotIPv6InBrackets(const QString &host);
QString NoNameBeforePort(const QString &host);
QString Unspecified(const QString &host);
QString NotDottedQuad(const QString &host);
QString BadName(const QString &name);
QString OnlyUnspecified(const QString &name);
QString CannotResolve(const QString &name);

QString LookupTimedOut(const QString &name, int timeOutMs);
QString ConnectTimedOut(const QString &server, int timeOutMs);
QString AnswerTimedOut(const QString &server, int timeOutMs);

QString Refused(const QString &server);
QString Unreachable(const QString &server);
QString NotPermitted(const QString &server);
QString UnsupportedAddress(const QString &server);
// Whatever else the system reports; its own (English) text goes to the log only.
QString CannotConnect(const QString &server);

QString ShortAnswer(const QString &server, qint64 got, qint64 wanted);
QString Reset(const QString &server);

QString Interrupted(const QString &server);
QString StillRunning(const QString &server);

} // namespace sockcause
