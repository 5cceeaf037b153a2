/*
 * Probes whether a Wayland or local X display accepts a connection, and while QApplication is
 * built, steers Qt's messages so that a lost display ends in a restart or a plain exit.
 * NoDisplayMessage and WatchStart both rely on DisplayAnswers, which tries WAYLAND_DISPLAY before
 * DISPLAY. The TPlatformStartWatch constructor fills the file's globals (attempt number, main()'s
 * arguments, previous handler) that WatchStart reads. The destructor restores the handler, replays
 * held messages and clears the attempt variable, so a later start counts from one again.
 */
#include "DisplayCheck.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr quint16 kXTcpPortBase = 6000; // display N listens on 6000 + N
// Time for an X server to finish a reset before the next attempt.
constexpr std::chrono::milliseconds kRestartPause{250};
// The attempt this process is, 1 to kDisplayStartAttempts, handed to the next one.
constexpr char kAttemptVariable[] = "QUORVEL_DISPLAY_ATTEMPT";

// A socket that cannot be made counts as no answer; the probe connection is closed at once either
// way.
bool Connects(int domain, const sockaddr *address, socklen_t length)
{
    const int fd = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, address, length) == 0;
    ::close(fd);
    return connected;
}

// `abstractName`: the path in Linux's abstract namespace, where X servers listen too.
bool UnixSocketAnswers(const QByteArray &path, bool abstractName)
{
    // An abstract name keeps the zeroed first byte of sun_path and starts at offset 1. Its length
    // counts no terminator, while a file path counts its NUL. For the 17-byte "/tmp/.X11-unix/X0",
    // both lengths come to offsetof(sun_path) + 18.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int offset = abstractName ? 1 : 0;
    if (path.isEmpty() || path.size() + offset >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path + offset, path.constData(), path.size());
    const auto length =
        socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstractName ? 0 : 1));
    return Connects(AF_UNIX, reinterpret_cast<const sockaddr *>(&address), length);
}

bool WaylandAnswers()
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    // A value starting with '/' is a socket path of its own; any other value is taken relative to
    // XDG_RUNTIME_DIR, and without that directory there is no answer.
    if (name.startsWith('/'))
        return UnixSocketAnswers(name, false);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && UnixSocketAnswers(runtime + '/' + name, false);
}

// DISPLAY is [host]:number[.screen]. Only this machine's displays are probed; a remote
// one is left to Qt, whose failure TPlatformStartWatch turns into the same line.
bool XDisplayAnswers()
{
    const QByteArray display = qgetenv("DISPLAY");
    // The last colon separates host from number, so "localhost:10.0" gives host "localhost",
    // number "10" once the screen is cut off, and TCP port 6010.
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return false;
    const QByteArray host = display.left(colon);
    QByteArray number = display.mid(colon + 1);
    number.truncate(number.indexOf('.') < 0 ? number.size() : number.indexOf('.'));
    bool numeric = false;
    const int n = number.toInt(&numeric);
    // A non-numeric or negative number, or a DISPLAY with no colon, means no usable display.
    if (!numeric || n < 0)
        return false;
    if (host.isEmpty() || host == "unix") {
        const QByteArray path = "/tmp/.X11-unix/X" + number;
        return UnixSocketAnswers(path, true) || UnixSocketAnswers(path, false);
    }
    // Any other host counts as answering here.
    if (host != "localhost" && host != "127.0.0.1")
        return true;
    // Keeps 6000 + n within a 16-bit port: n above 59535 is rejected.
    if (n > 0xffff - kXTcpPortBase)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(kXTcpPortBase + n));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return Connects(AF_INET, reinterpret_cast<const sockaddr *>(&address), sizeof address);
}

bool DisplayAnswers()
{
    return WaylandAnswers() || XDisplayAnswers();
}

// State shared by the constructor, WatchStart and the destructor; gAttempt stays 1 until the
// constructor reads the environment.
QtMessageHandler gPreviousHandler = nullptr;
int gAttempt = 1;
std::vector<QByteArray> gArguments; // main()'s, for starting afresh
struct THeldMessage
{
    QtMsgType Type;
    QByteArray Category;
    QString Text;
};
QList<THeldMessage> gHeld;

void ReplayHeld()
{
    // std::exchange leaves gHeld empty. Each message reaches the previous handler with only its
    // category in the context.
    for (const THeldMessage &message : std::exchange(gHeld, {})) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.Category.constData());
        gPreviousHandler(message.Type, context, message.Text);
    }
}

// Returns only when the program could not be run again.
void StartAfresh()
{
    // Passes on the next attempt number. Each argv entry points into gArguments, which outlives
    // the call. When execv returns, the caller goes on to print the line and exit 1.
    std::this_thread::sleep_for(kRestartPause);
    qputenv(kAttemptVariable, QByteArray::number(gAttempt + 1));
    std::vector<char *> argv;
    for (QByteArray &argument : gArguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
}

void WatchStart(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // xcb reports "could not connect to display" before Qt gives up; any other failure
    // (a missing plugin) is Qt's own to tell.
    const bool displayLost = std::any_of(gHeld.cbegin(), gHeld.cend(), [](const auto &held) {
        return held.Text.contains(QLatin1String("connect to display"));
    });
    if (type == QtFatalMsg && displayLost && gAttempt < kDisplayStartAttempts && DisplayAnswers())
        StartAfresh();
    if (type == QtFatalMsg && displayLost) {
        std::fprintf(stderr, "%s\n", NoDisplayLine().toLocal8Bit().constData());
        std::fflush(stderr);
        ::_exit(1);
    }
    // A fatal message with no display failure first releases the held messages, so they are
    // printed before it.
    if (type == QtFatalMsg)
        ReplayHeld();
    const QByteArray category = context.category ? QByteArray(context.category) : QByteArray();
    // Platform messages wait in gHeld until the destructor or a fatal message decides their fate.
    if (category.startsWith("qt.qpa")) {
        gHeld.append({type, category, text});
        return;
    }
    gPreviousHandler(type, context, text);
}
} // namespace

QString NoDisplayMessage(int argc, const char *const *argv)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return {};
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return {};
    if (DisplayAnswers())
        return {};
    return NoDisplayLine();
}

TPlatformStartWatch::TPlatformStartWatch(int argc, const char *const *argv)
{
    // An unset or unreadable variable reads as 0 and becomes 1; a value of 7 becomes
    // kDisplayStartAttempts.
    gAttempt = std::clamp(qEnvironmentVariableIntValue(kAttemptVariable), 1, kDisplayStartAttempts);
    gArguments.assign(argv, argv + argc);
    gPreviousHandler = qInstallMessageHandler(&WatchStart);
}

TPlatformStartWatch::~TPlatformStartWatch()
{
    // The handler is restored first, so the replayed messages take the ordinary path.
    qInstallMessageHandler(gPreviousHandler);
    ReplayHeld();
    qunsetenv(kAttemptVariable);
}
