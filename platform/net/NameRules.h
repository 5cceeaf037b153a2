#pragma once
// What a server name must be before the resolver sees it: no invisible character that IDNA
// keeps where its context rules do not allow one, and an ASCII form within DNS's limits:
// at most 253 octets, in labels of 1 to 63 letters, digits and hyphens.

#include <QString>

enum class TNameFault
{
    None,
    Invisible,   // a format character (Unicode Cf) the name would keep
    TooLong,     // over either limit
    NotHostName, // anything else IDNA or the rules above refuse
};

// name: as typed, full-width forms folded; ace: its ASCII form (QUrl::toAce), empty when IDNA
// refused it.
TNameFault NameFault(const QString &name, const QString &ace);
