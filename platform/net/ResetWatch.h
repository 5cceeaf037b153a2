#pragma once
// Tells a reset connection from an orderly close. The socket layer reads a reset as
// an end of data and closes its descriptor at once; a duplicate held here keeps the
// connection's TCP state readable afterwards. Linux only; elsewhere never a reset.

#include <QtGlobal>

class TResetWatch
{
public:
    TResetWatch() noexcept = default;
    ~TResetWatch();
    TResetWatch(const TResetWatch &) = delete;
    TResetWatch &operator=(const TResetWatch &) = delete;

    // Watches the connection on descriptor from now on.
    void Watch(qintptr descriptor) noexcept;
    // Ends the watch; also releases the connection, which the duplicate keeps alive.
    void Release() noexcept;
    // True once the peer has reset the connection.
    bool PeerReset() const noexcept;

private:
    int FDescriptor = -1;
};
