#pragma once
// A client connection to a message bus that never blocks: sd-bus does the handshake and the
// calls, driven from the Qt event loop by the socket's readiness and sd-bus's own timer, so a
// daemon that stalls at any step leaves the window live. Each turn does a short slice of work,
// so a daemon that floods us cannot hold the loop either. Every change of state wakes the
// given wait; the owner decides how long to wait. Destroying it closes the connection at once,
// and nothing (no thread, no connection) outlives it.

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <systemd/sd-bus.h>

class QSocketNotifier;
class TBoundedWait;

struct TBusMessageUnref
{
    void operator()(sd_bus_message *message) const noexcept { sd_bus_message_unref(message); }
};
// A message held by its owner alone, released when the owner goes.
using TBusMessage = std::unique_ptr<sd_bus_message, TBusMessageUnref>;

class TEventBus : public QObject
{
public:
    explicit TEventBus(TBoundedWait &wait);
    ~TEventBus() override;
    TEventBus(const TEventBus &) = delete;
    TEventBus &operator=(const TEventBus &) = delete;

    // Starts connecting to a single-entry bus address as a bus client; false when even that
    // fails (see Failure()).
    bool Open(const QString &address);
    // The daemon has authenticated us and answered Hello.
    bool IsReady() const;
    // Why the connection failed or ended; empty while it works.
    const QString &Failure() const noexcept { return FFailure; }

    // A method call to fill in and Send(); null when sd-bus could not make one (see Failure()).
    // Valid once Open() succeeded.
    TBusMessage NewMethodCall(const char *destination, const char *path, const char *interface,
                              const char *member);
    // Sends a method call; its reply, or sd-bus's own time-out error after `timeout`, becomes
    // Reply(), in place of the previous call's. One call at a time.
    bool Send(sd_bus_message *call, std::chrono::microseconds timeout);
    // The last call's reply (an error reply included); null until it came.
    sd_bus_message *Reply() const noexcept { return FReply.get(); }
    TBusMessage TakeReply() noexcept { return std::move(FReply); }

private:
    struct TBusCloseUnref
    {
        // Without flushing: a daemon that does not read must not hold us here.
        void operator()(sd_bus *bus) const noexcept { sd_bus_close_unref(bus); }
    };

    void Pump();
    void Resume();
    void Arm();
    void Fail(const QString &what, int negativeErrno);
    static int OnReply(sd_bus_message *reply, void *self, sd_bus_error *);

    TBoundedWait &FWait;
    std::unique_ptr<sd_bus, TBusCloseUnref> FBus;
    // Declared after the bus: they go before sd-bus closes the descriptor they watch.
    std::unique_ptr<QSocketNotifier> FReadable;
    std::unique_ptr<QSocketNotifier> FWritable;
    QTimer FTimer;  // sd-bus's next deadline (its own call time-out)
    QTimer FResume; // the next slice, after the event loop's turn
    QString FFailure;
    TBusMessage FReply;
};
