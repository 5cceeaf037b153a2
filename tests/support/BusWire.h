#pragma once
// Just enough of the D-Bus wire format for a fake bus daemon: the reply to a client's Hello
// and signals to stream at it. Little-endian, as the daemon chooses for what it sends.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace buswire {

// The bus daemon's reply to Hello (serial `helloSerial`), giving the client `uniqueName`.
QByteArray HelloReply(quint32 serial, quint32 helloSerial, QByteArrayView uniqueName);
// A signal without arguments from the bus daemon, about 100 bytes.
QByteArray Signal(quint32 serial);
// The serial of the message `message` begins with; 0 (never a serial) while fewer than its
// first 12 bytes are there.
quint32 SerialOf(QByteArrayView message);

} // namespace buswire
