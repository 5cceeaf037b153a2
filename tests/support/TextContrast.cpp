/*
 * Turns colours into relative luminance and contrast ratios, and finds an area's background and
 * strongest text colour by counting pixel colours.
 */
#include "TextContrast.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {
double Luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        // Linearises an sRGB channel: values up to 0.04045 scale linearly, brighter ones follow
        // the 2.4 power curve.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}
} // namespace

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The lighter luminance over the darker, each plus 0.05, so white on black gives 1.05 / 0.05 =
    // 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TTextContrast MeasureContrast(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    TTextContrast result;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            result.Background = it.key();
        }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = Contrast(it.key(), result.Background);
        // The comparison is strict and Ratio starts at 1.0, so an area of a single colour keeps
        // Text 0 and Ratio 1.
        if (ratio > result.Ratio) {
            result.Ratio = ratio;
            result.Text = it.key();
        }
    }
    return result;
}

QString Describe(const TTextContrast &measured)
{
    return QStringLiteral("text #%1 on #%2: %3:1")
        .arg(measured.Text & 0xffffff, 6, 16, QLatin1Char('0'))
        .arg(measured.Background & 0xffffff, 6, 16, QLatin1Char('0'))
        .arg(measured.Ratio, 0, 'f', 2);
}
