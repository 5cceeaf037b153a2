// The server field under libFuzzer: any text, through full-width folding, the name rules and
// IDNA, to what would reach the resolver or connect(). Not crashing is not enough: a
// refusal must carry its kind's sentence with a short quote, and whatever is accepted must
// be an address a server can have or a name the resolver may be given. A broken property
// prints what broke and aborts, so libFuzzer keeps the input.

#include "Addresses.h"
#include "HostText.h"
#include "SockCauses.h"
#include "Texts.h"

#include <QNetworkInterface>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr quint16 kDefaultPort = 37;
constexpr qsizetype kLongestName = 253; // octets, without a final root dot
constexpr qsizetype kLongestLabel = 63; // octets
// A cause shows at most 64 characters and "…"; an invisible one shows as "<U+XXXXX>".
constexpr qsizetype kLongestQuote = 64 * 9 + 1; // UTF-16 units

using F = TSockFailure;
// What the field's text alone can be refused for; the rest need a lookup or a connection.
const QSet<F> kTextFailures{
    F::NoServer,    F::BadPort,       F::BadBrackets, F::NotIPv6InBrackets,  F::NoNameBeforePort,
    F::Unspecified, F::NotDottedQuad, F::NameTooLong, F::InvisibleCharacter, F::Broadcast,
    F::Multicast,   F::UnknownScope,  F::BadName,     F::CannotResolve};

[[noreturn]] void Broken(const char *property, const QString &typed, const QString &seen)
{
    std::fprintf(stderr, "\nbroken: %s\ntyped: %s\nseen:  %s\n", property, qUtf8Printable(typed),
                 qUtf8Printable(seen.left(300)));
    std::abort();
}

bool IsInvisible(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Format || category == QChar::Other_Control;
}

void CheckRefusal(const ESockError &error, const QString &typed)
{
    if (!kTextFailures.contains(error.Kind()))
        Broken("refused for a kind the text alone cannot cause", typed, error.Message());
    const QString pattern = QString::fromUtf8(SockCauseText(error.Kind()));
    const QString &message = error.Message();
    if (pattern == QString::fromUtf8(texts::kUnknownCause))
        Broken("a refusal without a cause of its own", typed, message);
    // The kind's sentence around the quote, if any.
    const qsizetype slot = pattern.indexOf(u"%1");
    const QStringView before = slot < 0 ? QStringView(pattern) : QStringView(pattern).left(slot);
    const QStringView after = slot < 0 ? QStringView() : QStringView(pattern).mid(slot + 2);
    if (!message.startsWith(before) || !message.endsWith(after) ||
        message.size() < before.size() + after.size())
        Broken("a cause that is not its kind's sentence", typed, message);
    const QStringView quote =
        QStringView(message).mid(before.size(), message.size() - before.size() - after.size());
    if (quote.size() > kLongestQuote)
        Broken("a cause quoting too much of the text", typed, message);
    const auto shown = quote.toUcs4();
    if (std::any_of(shown.begin(), shown.end(), [](char32_t c) { return IsInvisible(c); }))
        Broken("a cause quoting an invisible character as is", typed, message);
}

void CheckAddress(const THostTarget &target, const QString &typed)
{
    const QHostAddress &address = target.Address;
    const auto protocol = address.protocol();
    if (protocol != QAbstractSocket::IPv4Protocol && protocol != QAbstractSocket::IPv6Protocol)
        Broken("accepted neither a name nor an IP address", typed, address.toString());
    if (IsUnspecified(address) || address.isBroadcast() || address.isMulticast())
        Broken("accepted an address no server has", typed, address.toString());
    const QString scope = address.scopeId();
    if (!scope.isEmpty() && !QNetworkInterface::interfaceFromName(scope).isValid())
        Broken("accepted a scope that names no interface here", typed, address.toString());
    if (target.Scope != TNameScope::Ordinary)
        Broken("an address taken for a name's scope", typed, address.toString());
}

bool IsLdhLabel(QStringView label)
{
    const auto ldh = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-';
    };
    return !label.isEmpty() && label.size() <= kLongestLabel && !label.startsWith(u'-') &&
           !label.endsWith(u'-') && std::all_of(label.begin(), label.end(), ldh);
}

void CheckName(const THostTarget &target, const QString &typed)
{
    const QString &ace = target.AceName;
    QStringView withoutRoot(ace);
    if (withoutRoot.endsWith(u'.'))
        withoutRoot.chop(1);
    if (withoutRoot.isEmpty() || withoutRoot.size() > kLongestName)
        Broken("a name of no length or over 253 octets", typed, ace);
    const QList<QStringView> labels = withoutRoot.split(u'.');
    if (!std::all_of(labels.begin(), labels.end(), IsLdhLabel))
        Broken("a name with a label that is not 1 to 63 letters, digits and hyphens", typed, ace);
    // The system's own parser would read it as an IPv4 address (octal, hex, short forms).
    in_addr parsed{};
    if (::inet_aton(ace.toLatin1().constData(), &parsed) != 0)
        Broken("a name the system reads as an address", typed, ace);
    // Qt's decoder applies IDNA's context rules, so a joiner it lets through is in place.
    const QString decoded = QUrl::fromAce(ace.toLatin1(), QUrl::IgnoreIDNWhitelist);
    for (const QString &label : decoded.split(u'.')) {
        if (label.startsWith(QLatin1StringView("xn--"), Qt::CaseInsensitive))
            Broken("a label IDNA cannot read back, which may hide anything", typed, ace);
    }
    const auto text = decoded.toUcs4();
    if (std::any_of(text.begin(), text.end(), [](char32_t c) {
            return QChar::category(c) == QChar::Other_Format && c != 0x200C && c != 0x200D;
        }))
        Broken("a name with a format character", typed, decoded);
    const QString comparable = ComparableName(ace);
    if (comparable == u"invalid" || comparable.endsWith(QLatin1StringView(".invalid")))
        Broken("a name under .invalid, which never exists", typed, ace);
    const bool underLocalhost =
        comparable == u"localhost" || comparable.endsWith(QLatin1StringView(".localhost"));
    if ((target.Scope == TNameScope::Loopback) != underLocalhost)
        Broken(underLocalhost ? "a name of this machine handed to the resolver"
                              : "taken for this machine but not under localhost",
               typed, ace);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    THostTarget target;
    try {
        target = ParseHost(typed, kDefaultPort);
    } catch (const ESockError &error) {
        CheckRefusal(error, typed);
        return 0;
    }
    if (target.Port == 0)
        Broken("accepted port 0", typed, QString());
    if (target.Name.isEmpty())
        CheckAddress(target, typed);
    else
        CheckName(target, typed);
    return 0;
}
