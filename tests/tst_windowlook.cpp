// The window as Windows draws it: the status bar's tip. It takes the windows platform whatever
// the environment says: offscreen has neither Windows' fonts nor its themes.

#include "FakeSystemClock.h"
#include "StatusBar.h"
#include "TextContrast.h"
#include "UntQuorvel.h"

#include <QApplication>
#include <QTest>
#include <QToolTip>

namespace {
constexpr int kInset = 2; // px inside the tip's edge: leaves out its frame

// Fails at once, with a cause that quotes the name, and asks no one.
const QString kNowhere = QStringLiteral("time.invalid");

QWidget *ShownTip()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->windowType() == Qt::ToolTip && window->isVisible())
            return window;
    return nullptr;
}
} // namespace

class tst_WindowLook : public QObject
{
    Q_OBJECT
public:
    static void initMain() { qputenv("QT_QPA_PLATFORM", "windows"); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void causeTipIsReadable();

private:
    TFakeSystemClock::TLog FClockLog;
    std::unique_ptr<TForm1> FForm;
};

void tst_WindowLook::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
}

void tst_WindowLook::init()
{
    FForm = std::make_unique<TForm1>(std::make_unique<TFakeSystemClock>(FClockLog),
                                     QStringList{kNowhere});
}

void tst_WindowLook::cleanup()
{
    FForm.reset();
}

// Windows' themed tips draw their own colours, under Wine light grey on white.
void tst_WindowLook::causeTipIsReadable()
{
    TStatusBar *bar = FForm->sbStatus;
    QVERIFY2(bar->Cause().contains(kNowhere), qPrintable(bar->Cause()));
    const QPoint at(20, bar->height() / 2);
    QHelpEvent help(QEvent::ToolTip, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &help);
    QWidget *tip = ShownTip();
    QVERIFY(tip);
    const QImage image = tip->grab().toImage();
    QToolTip::hideText();
    QTRY_VERIFY(!ShownTip());

    const TTextContrast measured =
        MeasureContrast(image, image.rect().adjusted(kInset, kInset, -kInset, -kInset));
    QVERIFY2(measured.Ratio >= kMinimumContrast, qPrintable(Describe(measured)));
}

QTEST_MAIN(tst_WindowLook)
#include "tst_windowlook.moc"
