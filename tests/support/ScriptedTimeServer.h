#pragma once
// An RFC 868 time server on a loopback address whose every answer follows a
// script: how many bytes, how fast, and how the connection ends. It runs on its
// own thread with plain POSIX sockets, so it serves a Qt client on the GUI thread,
// a blocking client and rdate alike, one connection after another.

#include "ServerTime.h"

#include <QList>
#include <QMetaType>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

class TScriptedTimeServer
{
public:
    enum class TEnding
    {
        Close,    // orderly close (FIN)
        Reset,    // SO_LINGER 0, so the client sees a reset
        StayOpen, // until the client closes or the server is destroyed
    };

    struct TScript
    {
        int Bytes = 4;   // 0 to 8; past the fourth, the answer's bytes inverted
        int PauseMs = 0; // between single bytes; 0 sends them in one write
        TEnding Ending = TEnding::Close;
        std::optional<quint32> Value = std::nullopt; // unset: the current time
    };

    // address is a numeric loopback address, "127.0.0.1" or "::1"; port 0 picks a free one.
    explicit TScriptedTimeServer(const char *address = "127.0.0.1", quint16 port = 0);
    ~TScriptedTimeServer();
    TScriptedTimeServer(const TScriptedTimeServer &) = delete;
    TScriptedTimeServer &operator=(const TScriptedTimeServer &) = delete;

    // False when the address could not be bound (e.g. no IPv6 loopback).
    bool IsListening() const noexcept { return FListenFd >= 0; }
    quint16 Port() const noexcept { return FPort; }
    int Connections() const noexcept { return FConnections.load(); }
    // When each connection was accepted, in order.
    QList<std::chrono::steady_clock::time_point> AcceptTimes() const;
    // True while no connection waits to be accepted or is being served.
    bool Settled() const;

    void SetScript(const TScript &script);
    // One script per connection from now on, in turn; the last one stays.
    void SetScripts(const QList<TScript> &scripts);
    // What the next connection gets.
    TScript CurrentScript() const;

    // The current time as the protocol counts it.
    static quint32 NowServerSeconds() noexcept;
    // A 127.0.0.1 port nothing listens on (free a moment ago).
    static quint16 UnusedPort();

private:
    TScript TakeScript();
    void Run();
    void Serve(int fd, const TScript &script);
    bool Pause(int ms) const; // false once the server is stopping
    void WaitForClientClose(int fd) const;

    int FListenFd = -1;
    int FWakeFds[2] = {-1, -1}; // written once to stop the thread
    quint16 FPort = 0;
    std::atomic<int> FConnections = 0;
    std::atomic<bool> FServing = false;
    mutable std::mutex FMutex;
    QList<std::chrono::steady_clock::time_point> FAcceptTimes;
    QList<TScript> FScripts{TScript{}}; // never empty
    std::thread FThread;
};

Q_DECLARE_METATYPE(TScriptedTimeServer::TScript)
