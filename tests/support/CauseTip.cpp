/*
 * Sends the status bar a tooltip help event, finds the tooltip window that opens among the
 * top-level widgets, and records its geometry, its screen's, its size hint and a grab of its
 * pixels. It then hides the tip and waits for it to go before judging what it recorded, so no
 * failure return leaves it open. The tip must lie within its screen and be no smaller than its
 * size hint before the contrast is measured.
 */
#include "CauseTip.h"

#include "StatusBar.h"

#include <QApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QTest>
#include <QToolTip>

namespace {

constexpr int kInset = 2; // px inside the tip's edge: leaves out its frame

QWidget *ShownTip()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->windowType() == Qt::ToolTip && window->isVisible())
            return window;
    return nullptr;
}

} // namespace

QString MeasureCauseTip(TStatusBar &bar, TTextContrast &measured)
{
    // 20 px in from the left edge, halfway down, so the hover lands inside the bar.
    const QPoint at(20, bar.height() / 2);
    QHelpEvent help(QEvent::ToolTip, at, bar.mapToGlobal(at));
    QApplication::sendEvent(&bar, &help);
    QWidget *tip = ShownTip();
    if (!tip)
        return QStringLiteral("no tooltip shown");
    // Sized and placed for the face it is drawn in: whole on the screen, its text uncut.
    const QRect onScreen = tip->geometry();
    const QRect screen = tip->screen()->geometry();
    const QSize wanted = tip->sizeHint();
    const QImage image = tip->grab().toImage();
    QToolTip::hideText();
    // qWaitFor gives up after its default timeout and returns false.
    if (!QTest::qWaitFor([] { return !ShownTip(); }))
        return QStringLiteral("the tooltip stayed");
    if (!screen.contains(onScreen) || onScreen.width() < wanted.width() ||
        onScreen.height() < wanted.height())
        return QStringLiteral("%1,%2 %3x%4 on %5x%6, %7x%8 wanted")
            .arg(onScreen.x())
            .arg(onScreen.y())
            .arg(onScreen.width())
            .arg(onScreen.height())
            .arg(screen.width())
            .arg(screen.height())
            .arg(wanted.width())
            .arg(wanted.height());
    // For a 200x30 grab this measures the 196x26 rectangle starting at 2,2.
    measured = MeasureContrast(image, image.rect().adjusted(kInset, kInset, -kInset, -kInset));
    return {};
}
