#pragma once
// The server field's text, full-width forms read as their ASCII twins (NFKC): "a.b.c.d",
// an IPv6 literal, "name", "name:port", "a.b.c.d:port", "[v6]" or "[v6]:port". Text that names no
// server, only an unspecified address, or an IPv4 address in any other numeric form
// ("127.1", "0x7f.0.0.1", "2130706433") throws ESockError with the reason.

#include <QHostAddress>
#include <QString>

struct THostTarget
{
    QString Name; // empty when Address is a literal
    QHostAddress Address;
    quint16 Port = 0;

    // What the user calls the server: the name, or the address as written back.
    QString Server() const { return Name.isEmpty() ? Address.toString() : Name; }
};

THostTarget ParseHost(const QString &host, quint16 defaultPort);
