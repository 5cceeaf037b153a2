#include "StatusBar.h"

#include "Texts.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QSizeGrip>
#include <QTextDocument>
#include <QToolTip>

namespace {
constexpr int kPartTopGap = 2; // pixels between the bar's top edge and its sunken part
} // namespace

TStatusBar::TStatusBar(QWidget *parent)
    : QWidget(parent), FPart(new QLabel(this)), FGrip(new QSizeGrip(this))
{
    setFocusPolicy(Qt::NoFocus);
    FGrip->setAccessibleName(QString::fromUtf8(texts::kSizeGripName));
    FPart->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FPart->setLineWidth(1);
    FPart->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FPart->setTextFormat(Qt::PlainText);
    FPart->setWordWrap(false);
    FPart->setIndent(2);
    // Long texts are cut at the right end instead of widening anything.
    FPart->setMinimumSize(0, 0);
    FPart->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    if (parent)
        parent->installEventFilter(this);
}

QString TStatusBar::SimpleText() const
{
    return FPart->text();
}

void TStatusBar::SetSimpleText(const QString &text)
{
    if (FPart->text() == text)
        return;
    FPart->setText(text);
    emit SimpleTextChanged(text);
}

QString TStatusBar::Cause() const
{
    return FCause;
}

void TStatusBar::SetCause(const QString &cause)
{
    FCause = cause;
    // A cause may quote the server field: typed markup must show as typed, never as
    // formatting or an image loaded from a file.
    setToolTip(cause.isEmpty() ? QString() : Qt::convertFromPlainText(cause, Qt::WhiteSpaceNormal));
    setAccessibleDescription(cause);
}

bool TStatusBar::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip || FCause.isEmpty())
        return QWidget::event(event);
    ShowCauseTip(static_cast<QHelpEvent *>(event)->globalPos());
    return true;
}

// A tip is a window of its own and takes the application's style, not the bar's: a desktop
// style may draw it in colours of its own (Windows' themed tips, under Wine light grey on
// white) and in the desktop's face. It gets the bar's, as the controls' own parts do. The
// face goes first, since a tip is sized and placed on the screen as it is made.
void TStatusBar::ShowCauseTip(const QPoint &globalPos)
{
    QToolTip::setFont(font());
    QToolTip::showText(globalPos, toolTip(), this);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->windowType() != Qt::ToolTip || !window->isVisible() ||
            window->style() == style())
            continue;
        window->setStyle(style());
        QPalette colours = window->palette();
        for (const auto role : {QPalette::ToolTipBase, QPalette::ToolTipText})
            colours.setBrush(role, palette().brush(role));
        window->setPalette(colours);
    }
}

bool TStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        FollowParent();
    return QWidget::eventFilter(watched, event);
}

void TStatusBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize grip = FGrip->sizeHint();
    FPart->setGeometry(0, kPartTopGap, width(), height() - kPartTopGap);
    FGrip->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(),
                       grip.height());
    FGrip->raise();
}

void TStatusBar::FollowParent()
{
    const QWidget *parent = parentWidget();
    setGeometry(0, parent->height() - height(), parent->width(), height());
}
