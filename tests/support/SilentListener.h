#pragma once
// A listener on 127.0.0.host whose accept queue is already full, so a further connect
// is never answered: the closest loopback gets to an address that stays silent.

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <thread>

class TSilentListener
{
public:
    // port 0 picks a free one.
    explicit TSilentListener(quint8 host = 1, quint16 port = 0);
    ~TSilentListener();
    TSilentListener(const TSilentListener &) = delete;
    TSilentListener &operator=(const TSilentListener &) = delete;

    quint16 Port() const noexcept { return FPort; }

    // The kernel may still answer beyond the backlog; then there is nothing to test.
    bool IsSilent() const;

    // After the pause the queue drains and every connection, the waiting ones included,
    // gets value as an RFC 868 answer. A client's unanswered connect is retried by its
    // system after about a second, so it connects then.
    void AnswerAfter(std::chrono::milliseconds pause, quint32 value);

private:
    int StartConnect() const;
    void Answer(std::chrono::milliseconds pause, quint32 value);

    quint8 FHost;
    int FListenFd = -1;
    int FFillerFd = -1;
    quint16 FPort = 0;
    std::atomic<bool> FStopping = false;
    std::thread FAnswerer;
};
