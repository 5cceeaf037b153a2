#include "Fonts.h"

#include "FontStandIns.h"

#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace {

void InstallDesignFonts()
{
    static const bool installed = [] {
        for (const char *family : {kProportionalGothic, kFixedGothic})
            if (const QStringList standIns = FontStandIns(family); !standIns.isEmpty())
                QFont::insertSubstitutions(QString::fromUtf8(family), standIns);
        return true;
    }();
    Q_UNUSED(installed);
}

// The design face itself where the system has it, otherwise its first installed stand-in.
// Naming it directly spares the font matcher a search for a face that is not there, a good
// part of the start-up time.
QString InstalledFamily(const char *designFamily)
{
    static QHash<QByteArray, QString> resolved;
    const auto found = resolved.constFind(designFamily);
    if (found != resolved.cend())
        return *found;
    // Until the database is read whole, a family that fontconfig names in the user's
    // language ("IPA Pゴシック" under ja_JP) may not be found by its plain name.
    static const bool populated = !QFontDatabase::families().isEmpty();
    Q_UNUSED(populated);
    const QString name = QString::fromUtf8(designFamily);
    QString family = name;
    if (!QFontDatabase::hasFamily(name)) {
        for (const QString &candidate : QFont::substitutes(name)) {
            if (QFontDatabase::hasFamily(candidate)) {
                family = candidate;
                break;
            }
        }
    }
    resolved.insert(designFamily, family);
    return family;
}
} // namespace

QFont DesignFont(const char *family, int pixelSize, bool bold)
{
    InstallDesignFonts();
    QFont font(InstalledFamily(family));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}
