#include "BusWire.h"

#include <QtEndian>

namespace buswire {
namespace {

constexpr char kLittleEndian = 'l';
constexpr char kMethodReturn = 2;
constexpr char kSignal = 4;
constexpr char kNoReplyExpected = 0x1;
constexpr char kProtocolVersion = 1;
// Endianness, type, flags, version, body length, serial, then the length of the field array.
constexpr qsizetype kFieldsLengthAt = 12;
constexpr qsizetype kFixedHeader = 16;
constexpr qsizetype kSerialAt = 8;

// The header fields' codes.
constexpr char kPath = 1;
constexpr char kInterface = 2;
constexpr char kMember = 3;
constexpr char kReplySerial = 5;
constexpr char kDestination = 6;
constexpr char kSender = 7;
constexpr char kSignature = 8;

constexpr char kDaemon[] = "org.freedesktop.DBus";

// Alignment is counted from the start of what is being written, as the format counts it
// from the start of the message (the body starts on a multiple of 8).
class TWriter
{
public:
    void Align(qsizetype to) { FBytes.append((to - FBytes.size() % to) % to, '\0'); }
    void Byte(char value) { FBytes.append(value); }
    void Uint32(quint32 value)
    {
        Align(4);
        char bytes[4];
        qToLittleEndian(value, bytes);
        FBytes.append(bytes, sizeof bytes);
    }
    void String(QByteArrayView text)
    {
        Uint32(static_cast<quint32>(text.size()));
        FBytes.append(text);
        FBytes.append('\0');
    }
    void Signature(QByteArrayView text)
    {
        Byte(static_cast<char>(text.size()));
        FBytes.append(text);
        FBytes.append('\0');
    }
    // A header field: a struct of its code and a variant holding a string-like value.
    void Field(char code, char type, QByteArrayView value)
    {
        Align(8);
        Byte(code);
        Signature(QByteArrayView(&type, 1));
        if (type == 'g')
            Signature(value);
        else
            String(value);
    }
    void Field(char code, quint32 value)
    {
        Align(8);
        Byte(code);
        Signature("u");
        Uint32(value);
    }
    void PatchUint32(qsizetype at, quint32 value) { qToLittleEndian(value, FBytes.data() + at); }
    qsizetype Size() const noexcept { return FBytes.size(); }
    QByteArray &Bytes() noexcept { return FBytes; }

private:
    QByteArray FBytes;
};

TWriter Header(char type, quint32 serial, qsizetype bodyLength)
{
    TWriter header;
    header.Byte(kLittleEndian);
    header.Byte(type);
    header.Byte(kNoReplyExpected);
    header.Byte(kProtocolVersion);
    header.Uint32(static_cast<quint32>(bodyLength));
    header.Uint32(serial);
    header.Uint32(0); // the field array's length, patched once the fields are written
    return header;
}

QByteArray Finished(TWriter &header, const QByteArray &body)
{
    header.PatchUint32(kFieldsLengthAt, static_cast<quint32>(header.Size() - kFixedHeader));
    header.Align(8);
    return header.Bytes() + body;
}

} // namespace

QByteArray HelloReply(quint32 serial, quint32 helloSerial, QByteArrayView uniqueName)
{
    TWriter body;
    body.String(uniqueName);
    TWriter header = Header(kMethodReturn, serial, body.Size());
    header.Field(kReplySerial, helloSerial);
    header.Field(kDestination, 's', uniqueName);
    header.Field(kSender, 's', kDaemon);
    header.Field(kSignature, 'g', "s");
    return Finished(header, body.Bytes());
}

QByteArray Signal(quint32 serial)
{
    TWriter header = Header(kSignal, serial, 0);
    header.Field(kPath, 'o', "/org/example/Flood");
    header.Field(kInterface, 's', "org.example.Flood");
    header.Field(kMember, 's', "Tick");
    header.Field(kSender, 's', kDaemon);
    return Finished(header, {});
}

quint32 SerialOf(QByteArrayView message)
{
    if (message.size() < kSerialAt + 4)
        return 0;
    const char *serial = message.data() + kSerialAt;
    return message.front() == kLittleEndian ? qFromLittleEndian<quint32>(serial)
                                            : qFromBigEndian<quint32>(serial);
}

} // namespace buswire
