#include "EventBus.h"

#include "BoundedWait.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <systemd/sd-bus.h>

namespace {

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
}

TEventBus::~TEventBus()
{
    // The notifiers go before sd-bus closes the descriptor they watch.
    FReadable.reset();
    FWritable.reset();
    // Closing without flushing: a daemon that does not read must not hold us here.
    sd_bus_close_unref(FBus);
}

bool TEventBus::Open(const QString &address)
{
    if (int error = sd_bus_new(&FBus); error < 0) {
        FBus = nullptr;
        Fail(QStringLiteral("sd_bus_new"), error);
        return false;
    }
    if (int error = sd_bus_set_address(FBus, address.toUtf8().constData()); error < 0) {
        Fail(QStringLiteral("bus address ") + address, error);
        return false;
    }
    sd_bus_set_bus_client(FBus, 1);
    if (int error = sd_bus_start(FBus); error < 0) {
        Fail(QStringLiteral("connecting to ") + address, error);
        return false;
    }
    const int socket = sd_bus_get_fd(FBus);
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
    return FBus && FFailure.isEmpty() && sd_bus_is_ready(FBus) > 0;
}

bool TEventBus::Send(sd_bus_message *call, std::chrono::microseconds timeout)
{
    FReply = {};
    if (int error = sd_bus_call_async(FBus, nullptr, call, &TEventBus::OnReply, this,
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
    TReply &result = static_cast<TEventBus *>(self)->FReply;
    result.Arrived = true;
    if (const sd_bus_error *error = sd_bus_message_get_error(reply)) {
        result.ErrorName = QString::fromUtf8(error->name);
        result.ErrorMessage = QString::fromUtf8(error->message);
    } else if (int flag = 0; sd_bus_message_has_signature(reply, "b") > 0 &&
                             sd_bus_message_read(reply, "b", &flag) >= 0) {
        result.Flag = flag != 0;
    }
    return 0;
}

void TEventBus::Pump()
{
    // A reply (even an error) may already have closed the connection.
    while (FFailure.isEmpty() && sd_bus_is_open(FBus) > 0) {
        const int processed = sd_bus_process(FBus, nullptr);
        if (processed < 0)
            Fail(QStringLiteral("bus connection"), processed);
        if (processed <= 0)
            break;
    }
    Arm();
    FWait.Finish();
}

void TEventBus::Arm()
{
    const int events =
        FFailure.isEmpty() && sd_bus_is_open(FBus) > 0 ? sd_bus_get_events(FBus) : -1;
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
    if (sd_bus_get_timeout(FBus, &until) > 0 && until != UINT64_MAX) {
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
