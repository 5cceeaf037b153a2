/*
 * Shows a label as a bevelled panel. SetBevel maps TBevel onto QFrame styles with a 1 px line.
 * paintEvent leaves a text that fits to QLabel, and draws a text that is too wide itself, with a
 * smaller font.
 */
#include "Panel.h"

#include <QFontInfo>
#include <QPainter>
#include <QStyle>

TPanel::TPanel(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    SetBevel(TBevel::Raised);
}

void TPanel::SetBevel(TBevel bevel)
{
    switch (bevel) {
    case TBevel::None:
        setFrameStyle(QFrame::NoFrame);
        break;
    case TBevel::Raised:
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    case TBevel::Lowered:
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    }
    setLineWidth(1);
}

void TPanel::paintEvent(QPaintEvent *event)
{
    const QRect area = contentsRect();
    const QString shown = text();
    if (fontMetrics().horizontalAdvance(shown) <= area.width()) {
        QLabel::paintEvent(event);
        return;
    }
    // A date in a long form of the user's locale ("12/13/2026 12:00:56 PM") would lose its
    // first and last characters, and a cut "12" reads as a "2".
    QFont smaller = font();
    int pixels = QFontInfo(smaller).pixelSize();
    // The loop shrinks the font one pixel at a time. For example, at 12 px it stops at the first
    // size that fits, or at 8 px, where the text is then clipped to the contents rectangle.
    while (pixels > kSmallestPixels &&
           QFontMetrics(smaller).horizontalAdvance(shown) > area.width())
        smaller.setPixelSize(--pixels);
    // QFrame::paintEvent draws only the bevel, so QLabel's own full-size text is skipped. The
    // background comes from autoFillBackground, and the text is drawn once, in the smaller font.
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setFont(smaller);
    style()->drawItemText(&painter, area, alignment(), palette(), isEnabled(), shown,
                          foregroundRole());
}
