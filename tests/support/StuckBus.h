#pragma once
// A message bus daemon that misbehaves: a unix socket whose "daemon" has hung outright (takes
// connections, the kernel queues them, never a byte), that answers the opening of the
// handshake wrongly or only once and then goes silent, or that welcomes a client properly
// and then floods it. Runs on a thread of its own, so it misbehaves the same however busy
// the test's own thread is.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

class TStuckBus
{
public:
    enum class TBehaviour
    {
        Silent,              // never accepts
        OkThenSilent,        // answers AUTH with OK, then nothing more
        Garbage,             // answers AUTH with a line that is no D-Bus at all
        Rejected,            // answers AUTH with REJECTED
        FirstConnectionOnly, // OK to the first connection; later ones hear nothing
        EndlessLine,         // answers AUTH with a line that never ends
        FloodsAfterHello,    // the whole handshake and Hello's reply, then signals without end
    };

    explicit TStuckBus(TBehaviour behaviour = TBehaviour::Silent);
    ~TStuckBus();
    TStuckBus(const TStuckBus &) = delete;
    TStuckBus &operator=(const TStuckBus &) = delete;

    bool IsListening() const noexcept { return FSocket >= 0; }
    // A D-Bus address for DBUS_SYSTEM_BUS_ADDRESS.
    QString Address() const;
    // How many signals a flooding daemon has sent so far.
    quint64 SignalsSent() const noexcept { return FSignalsSent; }

private:
    void Serve();
    // Waits until `socket` is ready for `events` (poll's), or the fixture is stopping.
    bool Await(int socket, short events) const;
    // Reads what `client` has sent onto `received`; false once it closed or the fixture stops.
    bool ReadMore(int client, QByteArray &received) const;
    bool SendAll(int client, QByteArrayView bytes) const;
    void Answer(int client, int number);
    // `received`: what the client has sent so far.
    void Flood(int client, QByteArray received);

    TBehaviour FBehaviour;
    QTemporaryDir FDir;
    QString FPath;
    int FSocket = -1;
    int FStop[2] = {-1, -1}; // a pipe: written to stop the thread
    std::atomic<quint64> FSignalsSent = 0;
    std::thread FThread;
};
