// The window as Windows draws it: the faces standing in for the design's, the status bar's
// tip, and the labels' texts at the screen's scale. It takes the windows platform whatever the
// environment says: offscreen has neither Windows' fonts nor its themes. scripts/windows
// --test also runs it in a prefix without Wine's replacements for the design's faces, and at
// 192 dpi with QUORVEL_SCREEN_SCALE=2.

#include "CauseTip.h"
#include "DesignLoader.h"
#include "FakeSystemClock.h"
#include "Fonts.h"
#include "Panel.h"
#include "StatusBar.h"
#include "TestForm.h"
#include "TextContrast.h"
#include "UntQuorvel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QTest>

namespace {
constexpr int kProbePixels = 64; // a glyph this tall shows a serif several pixels wide
constexpr int kInk = 128;        // grey level below which a pixel counts as a glyph's ink

// Fails at once, with a cause that quotes the name, and asks no one.
const QString kNowhere = QStringLiteral("time.invalid");

struct TInk
{
    int Left = -1;
    int Right = -1;
    int Width() const { return Left < 0 ? 0 : Right - Left + 1; }
};

// Ink between rows `top` and `bottom` of the image, darker than `background` by kInk.
TInk InkOf(const QImage &image, int top, int bottom, QRgb background)
{
    TInk ink;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(background) - qGray(image.pixel(x, y)) >= kInk) {
                ink.Left = ink.Left < 0 ? x : std::min(ink.Left, x);
                ink.Right = std::max(ink.Right, x);
            }
    return ink;
}

// A "T" drawn large: in a sans face its stem is as wide at the foot as halfway down; a
// serif face widens the foot on both sides. Returns the widths found, foot first.
std::pair<int, int> FootAndStem(const QFont &face)
{
    QFont large(face);
    large.setPixelSize(kProbePixels);
    QImage image(2 * kProbePixels, 2 * kProbePixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(large);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("T"));
    painter.end();

    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        if (InkOf(image, y, y, qRgb(255, 255, 255)).Width() > 0) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    if (top < 0)
        return {0, 0};
    const int footRows = std::max(2, (bottom - top) / 10);
    const TInk foot = InkOf(image, bottom - footRows, bottom, qRgb(255, 255, 255));
    const int middle = (top + bottom) / 2 + (bottom - top) / 8;
    const TInk stem = InkOf(image, middle, middle, qRgb(255, 255, 255));
    return {foot.Width(), stem.Width()};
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
    void designFacesWhereInstalled();
    void sansFaces_data();
    void sansFaces();
    void causeTipIsReadable();
    void labelTextFits_data();
    void labelTextFits();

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
    FForm = MakeTestForm(kNowhere, FClockLog);
    // Without the scale asked for, the checks at 192 dpi would pass at 96.
    if (const QByteArray scale = qgetenv("QUORVEL_SCREEN_SCALE"); !scale.isEmpty())
        QCOMPARE(FForm->devicePixelRatioF() * DesignScale(FForm->logicalDpiY()), scale.toDouble());
}

void tst_WindowLook::cleanup()
{
    FForm.reset();
}

// An installed design face comes before every stand-in.
void tst_WindowLook::designFacesWhereInstalled()
{
    if (!QFontDatabase::hasFamily(QString::fromUtf8(kProportionalGothic)))
        QSKIP("the design's faces are not installed here");
    QCOMPARE(FForm->Label2->font().family(), QString::fromUtf8(kProportionalGothic));
    QCOMPARE(FForm->pnlNowDateTime->font().family(), QString::fromUtf8(kFixedGothic));
}

void tst_WindowLook::sansFaces_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("the window's face") << "Label2";
    QTest::newRow("the clock's fixed-pitch bold face") << "pnlNowDateTime";
}

// Where the design's faces are missing, a stand-in; with none, Qt takes the first face it
// knows, under Wine a serif one, and Latin text and the clock digits lose the Gothic look.
void tst_WindowLook::sansFaces()
{
    QFETCH(QString, control);
    auto *widget = FForm->findChild<QWidget *>(control);
    QVERIFY(widget);
    const auto [foot, stem] = FootAndStem(widget->font());
    QVERIFY2(stem > 0 && foot <= stem + 2,
             qPrintable(QStringLiteral("%1: the T's foot %2 px, its stem %3 px")
                            .arg(QFontInfo(widget->font()).family())
                            .arg(foot)
                            .arg(stem)));
}

// Windows' themed tips draw their own colours, under Wine light grey on white.
void tst_WindowLook::causeTipIsReadable()
{
    TStatusBar *bar = FForm->sbStatus;
    QVERIFY2(bar->Cause().contains(kNowhere), qPrintable(bar->Cause()));
    TTextContrast measured;
    const QString fault = MeasureCauseTip(*bar, measured);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY2(measured.Ratio >= kMinimumContrast, qPrintable(Describe(measured)));
    QCOMPARE(measured.Background & 0xffffff, kTipBackground & 0xffffff);
}

void tst_WindowLook::labelTextFits_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("Label1") << "Label1";
    QTest::newRow("Label2: at the window's right edge") << "Label2";
}

// The label's text as the screen shows it, against the same text drawn with room to spare at
// the same scale: a cut glyph loses ink at the right.
void tst_WindowLook::labelTextFits()
{
    QFETCH(QString, control);
    auto *label = FForm->findChild<QLabel *>(control);
    QVERIFY(label);
    QVERIFY(label->geometry().right() < label->parentWidget()->width());

    const QImage shown = label->grab().toImage();
    const QRgb background = label->palette().color(QPalette::Window).rgb();
    QImage roomy(shown.width() * 2, shown.height(), QImage::Format_RGB32);
    roomy.setDevicePixelRatio(shown.devicePixelRatio());
    roomy.fill(background);
    QPainter painter(&roomy);
    painter.setFont(label->font());
    painter.setPen(label->palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, 0, 2 * label->width(), label->height()), label->alignment(),
                     label->text());
    painter.end();

    const TInk inLabel = InkOf(shown, 0, shown.height() - 1, background);
    const TInk free = InkOf(roomy, 0, roomy.height() - 1, background);
    QVERIFY2(inLabel.Width() >= free.Width(),
             qPrintable(QStringLiteral("%1 device px of the text's %2 shown in %3")
                            .arg(inLabel.Width())
                            .arg(free.Width())
                            .arg(shown.width())));
}

QTEST_MAIN(tst_WindowLook)
#include "tst_windowlook.moc"
