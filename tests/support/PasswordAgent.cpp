/*
 * Runs pkttyagent under setpriv on a fresh pseudo-terminal and answers its password prompt. Start
 * calls Stop first, so a second Start replaces the first agent. It opens the terminal, hands the
 * child side to the child, and waits on a pipe until the agent closes its end. Read drains the
 * terminal into FTranscript and, once the prompt appears, schedules the answer a single time.
 * Stop, which the destructor also calls, kills the agent and closes the terminal.
 */
#include "PasswordAgent.h"

#include "ToolPath.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The agent closes this descriptor once it is registered (--notify-fd).
constexpr int kNotifyFd = 3;
// Typed instead of a line when TAnswer::Line is empty; a terminal in canonical mode takes it as
// end of input, as Ctrl-D.
constexpr char kEndOfInput = '\x04';

} // namespace

TPasswordAgent::~TPasswordAgent()
{
    Stop();
}

QString TPasswordAgent::Program()
{
    return FindTool(QStringLiteral("pkttyagent"));
}

QString TPasswordAgent::Start(qint64 subject, const QStringList &setprivOptions, uid_t uid,
                              const TAnswer &answer)
{
    const QString program = Program();
    const QString setpriv = FindTool(QStringLiteral("setpriv"));
    if (program.isEmpty() || setpriv.isEmpty())
        return QStringLiteral("pkttyagent (Debian package polkitd) or setpriv is missing");
    Stop();
    FAnswer = answer;
    FAnswered = false;
    FTranscript.clear();

    // Only the controlling side stays open here, in FTerminal; the other side goes to the child
    // alone.
    FTerminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FTerminal < 0 || ::grantpt(FTerminal) != 0 || ::unlockpt(FTerminal) != 0)
        return QStringLiteral("no pseudo-terminal");
    const char *name = ::ptsname(FTerminal);
    const int terminal = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    int notify[2];
    if (terminal < 0 || ::fchown(terminal, uid, static_cast<gid_t>(-1)) != 0 ||
        ::pipe2(notify, O_CLOEXEC) != 0) {
        if (terminal >= 0)
            ::close(terminal);
        return QStringLiteral("cannot prepare the agent's terminal");
    }

    // The prompt it is watched for is the untranslated one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    FProcess.setProcessEnvironment(environment);
    // Runs in the child between fork and exec; PR_SET_PDEATHSIG kills the agent if this process
    // dies first.
    FProcess.setChildProcessModifier([terminal, notifyWrite = notify[1]] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A session of its own with the terminal as its controlling one: pkttyagent reads
        // the password from /dev/tty.
        ::setsid();
        ::ioctl(terminal, TIOCSCTTY, 0);
        ::dup2(terminal, STDIN_FILENO);
        ::dup2(terminal, STDOUT_FILENO);
        ::dup2(terminal, STDERR_FILENO);
        ::dup2(notifyWrite, kNotifyFd);
    });
    FProcess.start(setpriv, QStringList(setprivOptions)
                                << program << QStringLiteral("--notify-fd=%1").arg(kNotifyFd)
                                << QStringLiteral("--process=%1").arg(subject));
    // After this the child holds its own copies, so closing ours leaves the agent as the only
    // writer; end of file on notify[0] then means the agent closed kNotifyFd.
    const bool started = FProcess.waitForStarted();
    ::close(terminal);
    ::close(notify[1]);

    FNotifier = std::make_unique<QSocketNotifier>(FTerminal, QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TPasswordAgent::Read);

    // Registered once the descriptor reads end-of-file.
    bool registered = false;
    const QDeadlineTimer deadline(kRegisterTimeout);
    while (started && !registered && !deadline.hasExpired()) {
        pollfd watch{notify[0], POLLIN, 0};
        // A byte read keeps the loop going; only a read of 0 bytes, end of file, counts as
        // registered.
        if (::poll(&watch, 1, static_cast<int>(deadline.remainingTime())) > 0) {
            char byte;
            registered = ::read(notify[0], &byte, 1) == 0;
        }
    }
    ::close(notify[0]);
    // Picks up what the agent wrote before the notifier ran, so a failure message carries the
    // whole transcript.
    Read();
    if (!registered || FProcess.state() != QProcess::Running) {
        const QString transcript = Transcript();
        Stop();
        return QStringLiteral("pkttyagent did not register: ") + transcript;
    }
    return {};
}

void TPasswordAgent::Stop()
{
    FTranscript.clear();
    FNotifier.reset();
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished();
    }
    if (FTerminal >= 0) {
        ::close(FTerminal);
        FTerminal = -1;
    }
}

void TPasswordAgent::Read()
{
    char buffer[512];
    for (;;) {
        pollfd watch{FTerminal, POLLIN, 0};
        // Zero timeout: only what is already buffered is read, so the event loop never blocks
        // here.
        if (::poll(&watch, 1, 0) <= 0 || (watch.revents & POLLIN) == 0)
            break;
        const ssize_t count = ::read(FTerminal, buffer, sizeof buffer);
        if (count <= 0) {
            // The agent is gone and the terminal hung up.
            if (FNotifier)
                FNotifier->setEnabled(false);
            break;
        }
        FTranscript.append(buffer, count);
    }
    // One answer per Start, since Start resets FAnswered; a silent answer leaves the prompt
    // waiting.
    if (FAnswered || FAnswer.Silent || !Prompted())
        return;
    FAnswered = true;
    // Coarse timers may fire up to 5 % early.
    QTimer::singleShot(FAnswer.Delay, Qt::PreciseTimer, this, [this] {
        const QByteArray typed =
            FAnswer.Line ? FAnswer.Line->toLocal8Bit() + '\n' : QByteArray(1, kEndOfInput);
        // Stop may have closed the terminal before the timer fires; FTerminal is then -1 and
        // nothing is written.
        if (FTerminal >= 0 && ::write(FTerminal, typed.constData(), typed.size()) != typed.size())
            FTranscript.append("[could not type the answer]");
    });
}
