#include "EventBus.h"

#include "BoundedWait.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <systemd/sd-bus.h>

namespace {

// How long one turn of work on the bus may hold the event loop: far below a stall anyone
// sees, and long enough for hundreds of small messages.
constexpr std::chrono::milliseconds kSlice{5};

std::chrono::microseconds MonotonicNow() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::duration_cast<std::chrono::microseconds>(
                                                  std::chrono::nanoseconds(now.tv_nsec));
}

} // namespace

TEventBus::TEventBus(TBoundedWait &wait) : FWait(wait)
{
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &TEventBus::Pump);
    FResume.setSingleShot(true);
    connect(&FResume, &QTimer::timeout, this, &TEventBus::Pump);
}

// The members' order closes the connection last.
TEventBus::~TEventBus() = default;

bool TEventBus::Open(const QString &address)
{
    sd_bus *bus = nullptr;
    if (int error = sd_bus_new(&bus); error < 0) {
        Fail(QStringLiteral("sd_bus_new"), error);
        return false;
    }
    FBus.reset(bus);
    if (int error = sd_bus_set_address(bus, address.toUtf8().constData()); error < 0) {
        Fail(QStringLiteral("bus address ") + address, error);
        return false;
    }
    sd_bus_set_bus_client(bus, 1);
    if (int error = sd_bus_start(bus); error < 0) {
        Fail(QStringLiteral("connecting to ") + address, error);
        return false;
    }
    const int socket = sd_bus_get_fd(bus);
    if (socket < 0) {
        Fail(QStringLiteral("bus socket"), socket);
        return false;
    }
    FReadable = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    FWritable = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Write);
    connect(FReadable.get(), &QSocketNotifier::activated, this, &TEventBus::Pump);
    connect(FWritable.get(), &QSocketNotifier::activated, this, &TEventBus::Pump);
    Pump();
    return FFailure.isEmpty();
}

bool TEventBus::IsReady() const
{
    return FBus && FFailure.isEmpty() && sd_bus_is_ready(FBus.get()) > 0;
}

TBusMessage TEventBus::NewMethodCall(const char *destination, const char *path,
                                     const char *interface, const char *member)
{
    sd_bus_message *call = nullptr;
    if (int error =
            sd_bus_message_new_method_call(FBus.get(), &call, destination, path, interface, member);
        error < 0) {
        Fail(QStringLiteral("making the call"), error);
        return nullptr;
    }
    return TBusMessage(call);
}

bool TEventBus::Send(sd_bus_message *call, std::chrono::microseconds timeout)
{
    FReply.reset();
    if (int error = sd_bus_call_async(FBus.get(), nullptr, call, &TEventBus::OnReply, this,
                                      static_cast<uint64_t>(timeout.count()));
        error < 0) {
        Fail(QStringLiteral("sending the call"), error);
        return false;
    }
    Pump();
    return FFailure.isEmpty();
}

int TEventBus::OnReply(sd_bus_message *reply, void *self, sd_bus_error *)
{
    static_cast<TEventBus *>(self)->FReply.reset(sd_bus_message_ref(reply));
    return 0;
}

void TEventBus::Pump()
{
    FResume.stop();
    const QDeadlineTimer slice(kSlice, Qt::PreciseTimer);
    bool more = false;
    // A reply (even an error) may already have closed the connection.
    while (FFailure.isEmpty() && sd_bus_is_open(FBus.get()) > 0) {
        const int processed = sd_bus_process(FBus.get(), nullptr);
        if (processed < 0)
            Fail(QStringLiteral("bus connection"), processed);
        if (processed <= 0)
            break;
        // The rest after the loop's turn: the window, the wait's bound and an abandon come
        // first, however much the daemon sends.
        if (slice.hasExpired() || FWait.IsAbandoned() || FWait.HasRunOut()) {
            more = true;
            break;
        }
    }
    if (more)
        Resume();
    else
        Arm();
    FWait.Finish();
}

void TEventBus::Resume()
{
    // sd-bus may hold messages it has read already, which the socket's readiness would not
    // show; the next slice comes from the timer alone.
    FReadable->setEnabled(false);
    FWritable->setEnabled(false);
    FTimer.stop();
    FResume.start(0);
}

void TEventBus::Arm()
{
    const int events =
        FFailure.isEmpty() && sd_bus_is_open(FBus.get()) > 0 ? sd_bus_get_events(FBus.get()) : -1;
    if (events < 0) {
        // Closed: its descriptor is gone, and a notifier on it must not fire again.
        FReadable->setEnabled(false);
        FWritable->setEnabled(false);
        FTimer.stop();
        if (FFailure.isEmpty())
            FFailure = QStringLiteral("the bus closed the connection");
        return;
    }
    FReadable->setEnabled((events & POLLIN) != 0);
    FWritable->setEnabled((events & POLLOUT) != 0);

    uint64_t until = 0;
    if (sd_bus_get_timeout(FBus.get(), &until) > 0 && until != UINT64_MAX) {
        const auto left = std::chrono::microseconds(until) - MonotonicNow();
        FTimer.start(std::max(std::chrono::ceil<std::chrono::milliseconds>(left),
                              std::chrono::milliseconds::zero()));
    } else {
        FTimer.stop();
    }
}

void TEventBus::Fail(const QString &what, int negativeErrno)
{
    if (FFailure.isEmpty())
        FFailure =
            what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(-negativeErrno));
}
