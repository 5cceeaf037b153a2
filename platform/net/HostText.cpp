#include "HostText.h"

#include "Addresses.h"
#include "NameRules.h"
#include "NetLog.h"
#include "SockCauses.h"

#include <QNetworkInterface>
#include <QUrl>
#include <algorithm>

namespace {

constexpr qsizetype kDottedQuadParts = 4;
constexpr qsizetype kMaxOctetDigits = 3;
constexpr int kMaxOctet = 255;
constexpr qsizetype kMaxPortDigits = 5;
constexpr int kMaxPort = 65535;
constexpr char16_t kIdeographicFullStop = u'\u3002'; // NFKC maps the half-width one to it

[[noreturn]] void Refuse(const ESockError &error)
{
    qCInfo(lcNet).noquote() << error.Message();
    throw error;
}

bool IsAsciiDigits(QStringView text, qsizetype maxDigits)
{
    return !text.isEmpty() && text.size() <= maxDigits &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The one numeric IPv4 form taken: four decimal parts of 0..255, "a.b.c.d".
bool IsDottedQuad(const QString &text)
{
    const QStringList parts = text.split(u'.');
    return parts.size() == kDottedQuadParts &&
           std::all_of(parts.begin(), parts.end(), [](const QString &part) {
               return IsAsciiDigits(part, kMaxOctetDigits) && part.toInt() <= kMaxOctet;
           });
}

bool IsNumberLabel(QStringView label)
{
    // A bare "0x" counts too: it is no host name label, and some parsers read it as 0.
    const bool hex = label.startsWith(u"0x", Qt::CaseInsensitive);
    const QStringView digits = hex ? label.mid(2) : label;
    if (!hex && digits.isEmpty())
        return false;
    return std::all_of(digits.begin(), digits.end(), [hex](QChar c) {
        return (c >= u'0' && c <= u'9') ||
               (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    });
}

// "127.1", "010.0.1", "0x7f.0.0.1", "2130706433": the system's parser reads these as an
// IPv4 address, octal and hex included, and would query a host the user did not type.
// A trailing root dot does not make it a name.
bool IsOtherNumericForm(const QString &text)
{
    QStringList labels = text.split(u'.');
    if (labels.size() > 1 && labels.last().isEmpty())
        labels.removeLast();
    return std::all_of(labels.begin(), labels.end(),
                       [](const QString &label) { return IsNumberLabel(label); });
}

// Each part as the decimal number it reads as: the system's parser would take "010" as
// octal 8 and send the query to another host than the one the user typed.
QHostAddress DottedQuadAddress(const QString &text)
{
    quint32 address = 0;
    for (const QString &part : text.split(u'.'))
        address = (address << 8) | part.toUInt();
    return QHostAddress(address);
}

quint16 ParsePort(const QString &host, QStringView text)
{
    const int port = IsAsciiDigits(text, kMaxPortDigits) ? text.toInt() : 0;
    if (port < 1 || port > kMaxPort)
        Refuse(SockFailure(TSockFailure::BadPort, host));
    return static_cast<quint16>(port);
}

bool IsUnder(const QString &name, QLatin1StringView domain)
{
    const QString comparable = ComparableName(name);
    return comparable == domain || comparable.endsWith(u'.' + domain);
}

// A name that keeps the name rules, to look up or one RFC 6761 answers without asking
// anyone: "localhost" names are this machine, ".invalid" names never exist. Both are judged
// on the form the resolver would be given, after IDNA has dropped what it maps away (a soft
// hyphen, a byte order mark); empty when IDNA refuses the name.
void SetName(THostTarget &target, const QString &name, const QString &ace)
{
    const QString &resolved = ace.isEmpty() ? name : ace;
    if (IsUnder(resolved, QLatin1StringView("invalid")))
        Refuse(SockFailure(TSockFailure::CannotResolve, name));
    switch (NameFault(name, ace)) {
    case TNameFault::None:
        break;
    case TNameFault::Invisible:
        Refuse(SockFailure(TSockFailure::InvisibleCharacter, name));
    case TNameFault::TooLong:
        Refuse(SockFailure(TSockFailure::NameTooLong, name));
    case TNameFault::NotHostName:
        Refuse(SockFailure(TSockFailure::BadName, name));
    }
    target.Name = name;
    target.AceName = ace;
    if (IsUnder(resolved, QLatin1StringView("localhost")))
        target.Scope = TNameScope::Loopback;
}

// An address typed as such must be one a server can have. A scope (fe80::1%eth0) names an
// interface of this machine, by name or index; any other text would go to the system as is.
void CheckAddress(const QHostAddress &address, const QString &typed)
{
    if (IsUnspecified(address))
        Refuse(SockFailure(TSockFailure::Unspecified, typed));
    if (address.isBroadcast())
        Refuse(SockFailure(TSockFailure::Broadcast, typed));
    if (address.isMulticast())
        Refuse(SockFailure(TSockFailure::Multicast, typed));
    const QString scope = address.scopeId();
    if (!scope.isEmpty() && !QNetworkInterface::interfaceFromName(scope).isValid())
        Refuse(SockFailure(TSockFailure::UnknownScope, typed));
}

// What a Japanese input method types: full-width letters, digits, colon, dot and
// brackets, and the ideographic full stop, which IDNA reads as a dot too. Every rule
// below judges the text as the resolver would see it.
QString Normalised(const QString &typed)
{
    QString text = typed.normalized(QString::NormalizationForm_KC);
    text.replace(QChar(kIdeographicFullStop), u'.');
    return text;
}

} // namespace

QString ComparableName(const QString &name)
{
    QString comparable = name.toLower();
    if (comparable.endsWith(u'.'))
        comparable.chop(1);
    return comparable;
}

THostTarget ParseHost(const QString &typed, quint16 defaultPort)
{
    if (typed.isEmpty())
        Refuse(SockFailure(TSockFailure::NoServer));
    const QString host = Normalised(typed);

    THostTarget target;
    target.Port = defaultPort;
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        const QStringView rest = close < 0 ? QStringView() : QStringView(host).mid(close + 1);
        if (close < 0 || (!rest.isEmpty() && !rest.startsWith(u':')))
            Refuse(SockFailure(TSockFailure::BadBrackets, typed));
        if (!target.Address.setAddress(host.mid(1, close - 1)) ||
            target.Address.protocol() != QAbstractSocket::IPv6Protocol)
            Refuse(SockFailure(TSockFailure::NotIPv6InBrackets, typed));
        if (!rest.isEmpty())
            target.Port = ParsePort(typed, rest.mid(1));
    } else if (host.count(u':') > 1) {
        // A bare IPv6 literal carries no port; if it does not parse, the lookup fails it.
        QHostAddress address;
        if (address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol)
            target.Address = address;
        else
            SetName(target, host, QUrl::toAce(host));
    } else {
        QString name = host;
        const qsizetype colon = host.indexOf(u':');
        if (colon >= 0) {
            target.Port = ParsePort(typed, QStringView(host).mid(colon + 1));
            name = host.left(colon);
            if (name.isEmpty())
                Refuse(SockFailure(TSockFailure::NoNameBeforePort, typed));
        }
        // Empty when IDNA refuses the name; the numeric forms are judged on the text itself.
        const QString ace = QUrl::toAce(name);
        const QString numeric = ace.isEmpty() ? name : ace;
        if (IsDottedQuad(numeric))
            target.Address = DottedQuadAddress(numeric);
        else if (IsOtherNumericForm(numeric))
            Refuse(SockFailure(TSockFailure::NotDottedQuad, typed));
        else
            SetName(target, name, ace);
    }
    if (target.Name.isEmpty())
        CheckAddress(target.Address, typed);
    return target;
}
