#include "MainIcon.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <iterator>
#include <map>

namespace {

// The hicolor sizes compiled in, in pixels, smallest first (QUORVEL_ICON_SIZES).
constexpr int kSizes[] = {QUORVEL_ICON_SIZES};
static_assert(std::is_sorted(std::begin(kSizes), std::end(kSizes)));

// Decodes a size only when it is asked for, and names its format: QIcon::addFile would
// decode every size at once and load every image format plugin to guess the format, all
// before the window shows.
class TMainIconEngine final : public QIconEngine
{
public:
    QIconEngine *clone() const override { return new TMainIconEngine(*this); }
    QString key() const override { return QStringLiteral("QuorvelMainIcon"); }

    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        QList<QSize> sizes;
        for (const int side : kSizes)
            sizes.append(QSize(side, side));
        return sizes;
    }

    QSize actualSize(const QSize &size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        const int side = Fitting(std::min(size.width(), size.height()));
        return QSize(side, side).boundedTo(size);
    }

    // The window icon is only ever drawn in its normal mode, so every mode gets that picture.
    QPixmap pixmap(const QSize &size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        const int side = Fitting(std::max(size.width(), size.height()));
        QPixmap &decoded = FDecoded[side];
        if (decoded.isNull())
            decoded = QPixmap::fromImage(QImage(
                QStringLiteral(":/hicolor/%1x%1/apps/" QUORVEL_APP_ID ".png").arg(side), "PNG"));
        if (decoded.size() == size || decoded.isNull())
            return decoded;
        return decoded.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

private:
    // The smallest drawing at least `side` pixels, or the largest: scaled down, never up.
    static int Fitting(int side)
    {
        const auto found = std::lower_bound(std::begin(kSizes), std::end(kSizes), side);
        return found == std::end(kSizes) ? *std::rbegin(kSizes) : *found;
    }

    std::map<int, QPixmap> FDecoded;
};

} // namespace

QIcon MainIcon()
{
    return QIcon(new TMainIconEngine);
}
