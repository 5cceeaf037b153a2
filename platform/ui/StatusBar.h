#pragma once
// A status bar with one sunken text part over its whole width and a size grip at the
// right. It keeps itself along the bottom edge of its parent at the full width.

#include <QWidget>

class QLabel;
class QSizeGrip;

class TStatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit TStatusBar(QWidget *parent);

    QString SimpleText() const;
    // Replaces the whole text; writing the text already shown changes nothing.
    void SetSimpleText(const QString &text);

    // Why the shown outcome came about, beside the text: the bar's tooltip and its
    // accessible description, both as plain text. Empty for none. The tip is drawn in the
    // bar's own style, palette and face, whatever the desktop's style does with tips.
    QString Cause() const;
    void SetCause(const QString &cause);

signals:
    void SimpleTextChanged(const QString &text);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FollowParent();
    void ShowCauseTip(const QPoint &globalPos);

    QString FCause;
    QLabel *FPart = nullptr;
    QSizeGrip *FGrip = nullptr;
};
