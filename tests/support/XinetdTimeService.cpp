/*
 * Runs xinetd as a child process, with a generated configuration that serves its built-in stream
 * time service on a loopback port. Start writes the configuration, launches xinetd in the
 * foreground and polls until the port accepts connections. The destructor stops the process. Log
 * gathers the daemon's log file and console output for error messages.
 */
#include "XinetdTimeService.h"

#include "LoopbackAddress.h"
#include "ScriptedTimeServer.h"
#include "ToolPath.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kStartTimeOutMs = 3000;
constexpr int kStopTimeOutMs = 2000;
constexpr int kProbeIntervalMs = 20;

// True when a TCP connect to the loopback port succeeds; this tells when xinetd has begun
// listening.
bool Accepts(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const sockaddr_in address = LoopbackAddress(port);
    const bool ok =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

QString CurrentUserName()
{
    const passwd *entry = ::getpwuid(::geteuid());
    // Falls back to root when the effective uid has no passwd entry.
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

} // namespace

TXinetdTimeService::TXinetdTimeService() = default;

TXinetdTimeService::~TXinetdTimeService()
{
    if (!FProcess || FProcess->state() == QProcess::NotRunning)
        return;
    FProcess->terminate();
    // Asks the process to terminate first, then kills it if it is still running after the stop
    // timeout.
    if (!FProcess->waitForFinished(kStopTimeOutMs)) {
        FProcess->kill();
        FProcess->waitForFinished(kStopTimeOutMs);
    }
}

QString TXinetdTimeService::Executable()
{
    return FindTool(QStringLiteral("xinetd"));
}

bool TXinetdTimeService::Start()
{
    const QString program = Executable();
    if (program.isEmpty() || !FDir.isValid()) {
        FError = program.isEmpty() ? QStringLiteral("xinetd is not installed")
                                   : QStringLiteral("no temporary directory");
        return false;
    }

    FPort = TScriptedTimeServer::UnusedPort();
    const QString confPath = FDir.filePath(QStringLiteral("xinetd.conf"));
    QFile conf(confPath);
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Text)) {
        FError = conf.errorString();
        return false;
    }
    conf.write(QStringLiteral("service time\n"
                              "{\n"
                              "    type        = INTERNAL UNLISTED\n"
                              "    id          = time-stream\n"
                              "    socket_type = stream\n"
                              "    protocol    = tcp\n"
                              "    wait        = no\n"
                              "    user        = %1\n"
                              "    port        = %2\n"
                              "    bind        = 127.0.0.1\n"
                              "}\n")
                   .arg(CurrentUserName())
                   .arg(FPort)
                   .toLocal8Bit());
    conf.close();

    FProcess = std::make_unique<QProcess>();
    FProcess->setProcessChannelMode(QProcess::MergedChannels);
    // -dontfork keeps xinetd in the foreground, so QProcess tracks the daemon itself.
    FProcess->start(program, {QStringLiteral("-dontfork"), QStringLiteral("-f"), confPath,
                              QStringLiteral("-filelog"), FDir.filePath(QStringLiteral("log"))});
    if (!FProcess->waitForStarted(kStartTimeOutMs)) {
        FError = FProcess->errorString();
        return false;
    }

    const QDeadlineTimer deadline(kStartTimeOutMs);
    // Polls every 20 ms for up to 3 s and gives up early if xinetd has exited, putting its log
    // into the error.
    while (!Accepts(FPort)) {
        if (FProcess->state() == QProcess::NotRunning || deadline.hasExpired()) {
            FError = QStringLiteral("xinetd does not serve port %1: %2").arg(FPort).arg(Log());
            return false;
        }
        QThread::msleep(kProbeIntervalMs);
    }
    return true;
}

QString TXinetdTimeService::Log() const
{
    QFile file(FDir.filePath(QStringLiteral("log")));
    QString text =
        file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    if (FProcess)
        text += QString::fromLocal8Bit(FProcess->readAll());
    // Log file first, then whatever the process printed, with surrounding whitespace trimmed.
    return text.trimmed();
}
