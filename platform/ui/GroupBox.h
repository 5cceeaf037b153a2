#pragma once
// A group box drawn as a classic etched frame: a dark line with a light line inside it,
// filling the whole rectangle, the caption set into the top line near the left edge. Its
// controls keep the places the design gives them; it lays nothing out.

#include <QGroupBox>

class TGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    TGroupBox(const QString &caption, QWidget *parent);

    // Where the caption is drawn, its padding included; the top line is cut there.
    QRect CaptionRect() const;
    // The top line's y, through the middle of the caption.
    int TopLineY() const;

    static constexpr int kCaptionLeft = 6; // px from the left edge to the gap in the line
    static constexpr int kCaptionPad = 2;  // px of line left out on each side of the text

protected:
    void paintEvent(QPaintEvent *event) override;
};
