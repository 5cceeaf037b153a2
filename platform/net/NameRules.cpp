#include "NameRules.h"

#include <QHash>
#include <QList>
#include <QUrl>
#include <algorithm>

namespace {

constexpr qsizetype kLongestName = 253; // octets, without a final root dot
constexpr qsizetype kLongestLabel = 63; // octets
constexpr QLatin1StringView kAcePrefix("xn--");
constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr int kVirama = 9; // the canonical combining class

bool IsFormat(char32_t c)
{
    return QChar::category(c) == QChar::Other_Format;
}

// What IDNA drops from a name altogether (soft hyphen, zero-width space, byte order mark):
// asked of IDNA itself, so both agree.
bool IsMappedAway(char32_t c)
{
    return QUrl::toAce(u'a' + QString::fromUcs4(&c, 1)) == QLatin1StringView("a");
}

QChar::JoiningType JoiningType(const QList<char32_t> &text, qsizetype at)
{
    return QChar::joiningType(text.at(at));
}

// IDNA's context rules: either joiner right after a virama; a non-joiner also between a
// letter joining to its left and one joining to its right, marks in between.
bool JoinerAllowed(const QList<char32_t> &text, qsizetype at)
{
    if (at > 0 && QChar::combiningClass(text.at(at - 1)) == kVirama)
        return true;
    if (text.at(at) != kZeroWidthNonJoiner)
        return false;
    qsizetype before = at - 1;
    while (before >= 0 && JoiningType(text, before) == QChar::Joining_Transparent)
        --before;
    qsizetype after = at + 1;
    while (after < text.size() && JoiningType(text, after) == QChar::Joining_Transparent)
        ++after;
    if (before < 0 || after == text.size())
        return false;
    const QChar::JoiningType left = JoiningType(text, before);
    const QChar::JoiningType right = JoiningType(text, after);
    return (left == QChar::Joining_Left || left == QChar::Joining_Dual) &&
           (right == QChar::Joining_Right || right == QChar::Joining_Dual);
}

bool HoldsInvisibleCharacter(const QString &name)
{
    // Judged on the name as IDNA keeps it: what it drops sits between no two characters.
    QHash<char32_t, bool> mappedAway;
    QList<char32_t> kept;
    kept.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        if (IsFormat(c)) {
            auto known = mappedAway.constFind(c);
            if (known == mappedAway.cend())
                known = mappedAway.insert(c, IsMappedAway(c));
            if (*known)
                continue;
        }
        kept.append(c);
    }
    for (qsizetype at = 0; at < kept.size(); ++at) {
        const char32_t c = kept.at(at);
        if (IsFormat(c) &&
            !((c == kZeroWidthJoiner || c == kZeroWidthNonJoiner) && JoinerAllowed(kept, at)))
            return true;
    }
    return false;
}

// A label IDNA refused has no ASCII form to measure; it is too long all the same when its
// letters and digits alone, one octet each at least, pass the limit after "xn--".
bool HasLabelOverLimit(const QString &name)
{
    const QStringList labels = name.split(u'.');
    return std::any_of(labels.begin(), labels.end(), [](const QString &label) {
        const auto text = label.toUcs4();
        const bool ascii =
            std::all_of(text.begin(), text.end(), [](char32_t c) { return c < 0x80; });
        const qsizetype least =
            ascii ? text.size()
                  : kAcePrefix.size() + std::count_if(text.begin(), text.end(), [](char32_t c) {
                        return c < 0x80 || QChar::isLetterOrNumber(c);
                    });
        return least > kLongestLabel;
    });
}

bool IsLdhLabel(QStringView label)
{
    return !label.isEmpty() && !label.startsWith(u'-') && !label.endsWith(u'-') &&
           std::all_of(label.begin(), label.end(), [](QChar c) {
               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                      (c >= u'0' && c <= u'9') || c == u'-';
           });
}

// An "xn--" label IDNA cannot read back holds what a name may not (a joiner out of
// context, a leading combining mark): its decoded form is still the ASCII one.
bool IsUndecodable(QStringView label)
{
    return label.startsWith(kAcePrefix, Qt::CaseInsensitive) &&
           std::all_of(label.begin(), label.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

TNameFault NameFault(const QString &name, const QString &ace)
{
    if (HoldsInvisibleCharacter(name))
        return TNameFault::Invisible;
    if (ace.isEmpty())
        return HasLabelOverLimit(name) ? TNameFault::TooLong : TNameFault::NotHostName;

    QStringView withoutRoot(ace);
    if (withoutRoot.endsWith(u'.'))
        withoutRoot.chop(1);
    if (withoutRoot.size() > kLongestName)
        return TNameFault::TooLong;
    const QList<QStringView> labels = withoutRoot.split(u'.');
    if (std::any_of(labels.begin(), labels.end(),
                    [](QStringView label) { return label.size() > kLongestLabel; }))
        return TNameFault::TooLong;
    if (!std::all_of(labels.begin(), labels.end(), IsLdhLabel))
        return TNameFault::NotHostName;
    const QStringList decoded = QUrl::fromAce(ace.toLatin1(), QUrl::IgnoreIDNWhitelist).split(u'.');
    if (std::any_of(decoded.begin(), decoded.end(),
                    [](const QString &label) { return IsUndecodable(label); }))
        return TNameFault::NotHostName;
    return TNameFault::None;
}
