#pragma once
// The server field's text, full-width forms read as their ASCII twins (NFKC): "a.b.c.d",
// an IPv6 literal, "name", "name:port", "a.b.c.d:port", "[v6]" or "[v6]:port". Text that names no
// server, only an unspecified, broadcast or multicast address, a scope that is no interface
// here, or an IPv4 address in any other numeric form ("127.1", "0x7f.0.0.1", "2130706433")
// throws ESockError with the reason, as does a name that breaks the name rules (NameRules.h)
// or lies under ".invalid" (RFC 6761: it never exists).

#include <QHostAddress>
#include <QString>

// RFC 6761 names that never reach the resolver.
enum class TNameScope
{
    Ordinary,
    Loopback, // "localhost" and the names under it: the machine itself
};

struct THostTarget
{
    QString Name;    // as typed, full-width forms folded; empty when Address is a literal
    QString AceName; // Name as the resolver reads it (IDNA)
    TNameScope Scope = TNameScope::Ordinary;
    QHostAddress Address;
    quint16 Port = 0;

    // What the user calls the server: the name, or the address as written back.
    QString Server() const { return Name.isEmpty() ? Address.toString() : Name; }
};

THostTarget ParseHost(const QString &host, quint16 defaultPort);

// A name as resolvers compare it: without case or a final root dot.
QString ComparableName(const QString &name);
