#pragma once
// How readable a text is by its rendered pixels: the WCAG 2 contrast ratio between the
// background, the commonest colour of an area, and the pixel farthest from it, a glyph's
// fully covered core rather than its anti-aliased edge.

#include <QImage>
#include <QRect>
#include <QString>

inline constexpr double kMinimumContrast = 4.5; // WCAG 2 level AA for normal text

struct TTextContrast
{
    QRgb Background = 0;
    QRgb Text = 0;
    double Ratio = 1.0;
};

// 1.0 (the same colour) to 21.0 (black on white).
double Contrast(QRgb a, QRgb b);

// `area` in the image's pixels.
TTextContrast MeasureContrast(const QImage &image, const QRect &area);

// "text #rrggbb on #rrggbb: r:1", for failure messages.
QString Describe(const TTextContrast &measured);
