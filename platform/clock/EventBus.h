#pragma once
// A client connection to a message bus that never blocks: sd-bus does the handshake and the
// calls, driven from the Qt event loop by the socket's readiness and sd-bus's own timer, so a
// daemon that stalls at any step leaves the window live. Every change of state wakes the given
// wait; the owner decides how long to wait. Destroying it closes the connection at once, and
// nothing (no thread, no connection) outlives it.

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <systemd/sd-bus.h>

class QSocketNotifier;
class TBoundedWait;

class TEventBus : public QObject
{
public:
    struct TReply
    {
        bool Arrived = false;
        QString ErrorName; // empty when the call succeeded
        QString ErrorMessage;
        std::optional<bool> Flag; // a reply whose whole body is one boolean
    };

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
    // For building messages; valid once Open() succeeded.
    sd_bus *Handle() const noexcept { return FBus; }

    // Sends a method call; its reply, or sd-bus's own time-out error after `timeout`, lands
    // in Reply(), in place of the previous call's. One call at a time.
    bool Send(sd_bus_message *call, std::chrono::microseconds timeout);
    const TReply &Reply() const noexcept { return FReply; }

private:
    void Pump();
    void Arm();
    void Fail(const QString &what, int negativeErrno);
    static int OnReply(sd_bus_message *reply, void *self, sd_bus_error *);

    TBoundedWait &FWait;
    sd_bus *FBus = nullptr;
    std::unique_ptr<QSocketNotifier> FReadable;
    std::unique_ptr<QSocketNotifier> FWritable;
    QTimer FTimer; // sd-bus's next deadline (its own call time-out)
    QString FFailure;
    TReply FReply;
};
