/*
 * Paints the group box's etched frame itself instead of leaving it to the style. CaptionRect and
 * TopLineY both work from the current font's metrics, so the caption's gap and the line it cuts
 * stay aligned. paintEvent draws a dark rectangle, then a light one a pixel further in and down,
 * and cuts both top lines at the caption rectangle before it draws the title there.
 */
#include "GroupBox.h"

#include <QPainter>
#include <algorithm>

TGroupBox::TGroupBox(const QString &caption, QWidget *parent) : QGroupBox(caption, parent)
{
    setFocusPolicy(Qt::NoFocus);
}

QRect TGroupBox::CaptionRect() const
{
    const QFontMetrics metrics(font());
    const int textWidth = title().isEmpty() ? 0 : metrics.horizontalAdvance(title());
    // For example, a title 40 px wide gives a 44 px rectangle starting at x = 6. An empty title
    // gives width 0, so the rectangle is empty and the top line stays unbroken. The width is
    // capped at the box width less 6 px on each side and never goes below 0.
    const int width = textWidth ? textWidth + 2 * kCaptionPad : 0;
    return {kCaptionLeft, 0, std::min(width, std::max(0, this->width() - 2 * kCaptionLeft)),
            metrics.height()};
}

int TGroupBox::TopLineY() const
{
    // For example, a font 15 px high puts the line at y = 7, through the middle of the caption
    // text.
    return QFontMetrics(font()).height() / 2;
}

void TGroupBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    const QRect caption = CaptionRect();
    const int top = TopLineY();
    const int right = width() - 1;
    const int bottom = height() - 1;

    // A horizontal line from x0 to x1 inclusive, left open where the caption sits.
    const auto topLine = [&](int x0, int x1, int y, const QColor &color) {
        if (caption.isEmpty()) {
            painter.fillRect(QRect(QPoint(x0, y), QPoint(x1, y)), color);
            return;
        }
        if (x0 < caption.left())
            painter.fillRect(QRect(QPoint(x0, y), QPoint(caption.left() - 1, y)), color);
        if (caption.right() < x1)
            painter.fillRect(QRect(QPoint(caption.right() + 1, y), QPoint(x1, y)), color);
    };

    // The dark rectangle, one pixel short of the right and bottom edges.
    topLine(0, right - 1, top, shadow);
    painter.fillRect(QRect(QPoint(0, top), QPoint(0, bottom - 1)), shadow);
    painter.fillRect(QRect(QPoint(right - 1, top), QPoint(right - 1, bottom - 1)), shadow);
    painter.fillRect(QRect(QPoint(0, bottom - 1), QPoint(right - 1, bottom - 1)), shadow);
    // The light rectangle, one pixel inside and below it.
    topLine(1, right - 2, top + 1, light);
    painter.fillRect(QRect(QPoint(1, top + 1), QPoint(1, bottom - 2)), light);
    // The light right and bottom lines run the full height and width, outside the dark ones. This
    // light-outside, dark-inside pairing is what gives the etched look.
    painter.fillRect(QRect(QPoint(right, top), QPoint(right, bottom)), light);
    painter.fillRect(QRect(QPoint(0, bottom), QPoint(right, bottom)), light);

    if (!caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        // The text starts kCaptionPad in from the gap's left end. The rectangle is two pads wider
        // than the text, so the same pad of empty line is left after it.
        painter.drawText(caption.adjusted(kCaptionPad, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
    }
}
