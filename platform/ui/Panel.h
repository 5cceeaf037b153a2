#pragma once
// A panel control of a design table: a filled rectangle with a one-pixel bevel and one line of
// text, centred. A text wider than the panel is drawn smaller, down to kSmallestPixels, and
// only then cut off at the panel's edges.

#include <QLabel>

enum class TBevel
{
    None,
    Raised,
    Lowered
};

class TPanel : public QLabel
{
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent = nullptr);

    void SetBevel(TBevel bevel);

    // Geometry is fixed by the design table; the text never asks for more room.
    QSize sizeHint() const override { return size(); }
    QSize minimumSizeHint() const override { return {0, 0}; }

    static constexpr int kSmallestPixels = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
};
