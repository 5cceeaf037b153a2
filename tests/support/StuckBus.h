#pragma once
// A message bus daemon that misbehaves: a unix socket whose "daemon" has hung outright (takes
// connections, the kernel queues them, never a byte), or that answers the opening of the
// handshake wrongly or only once and then goes silent. Runs on a thread of its own, so it
// misbehaves the same however busy the test's own thread is.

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
    };

    explicit TStuckBus(TBehaviour behaviour = TBehaviour::Silent);
    ~TStuckBus();
    TStuckBus(const TStuckBus &) = delete;
    TStuckBus &operator=(const TStuckBus &) = delete;

    bool IsListening() const noexcept { return FSocket >= 0; }
    // A D-Bus address for DBUS_SYSTEM_BUS_ADDRESS.
    QString Address() const;

private:
    void Serve();
    // Waits until `socket` is ready for `events` (poll's), or the fixture is stopping.
    bool Await(int socket, short events) const;
    void Answer(int client, int number);

    TBehaviour FBehaviour;
    QTemporaryDir FDir;
    QString FPath;
    int FSocket = -1;
    int FStop[2] = {-1, -1}; // a pipe: written to stop the thread
    std::thread FThread;
};
