#include "MainIcon.h"

#include <QDirIterator>

QIcon MainIcon()
{
    QIcon icon;
    QDirIterator images(QStringLiteral(":/hicolor"), {QStringLiteral(QUORVEL_APP_ID ".png")},
                        QDir::Files, QDirIterator::Subdirectories);
    while (images.hasNext())
        icon.addFile(images.next());
    if (icon.availableSizes().isEmpty())
        return QIcon(QStringLiteral(":/MAINICON.xpm"));
    return icon;
}
