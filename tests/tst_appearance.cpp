// The window as drawn: the design's colours under a dark desktop palette and under
// other widget styles, one painting buttons and tips in its own colours, every text and the
// status bar's tip readable by their rendered pixels, and the group boxes' classic etched
// frames.

#include "CauseTip.h"
#include "FakeSystemClock.h"
#include "GroupBox.h"
#include "Panel.h"
#include "ScriptedTimeServer.h"
#include "StatusBar.h"
#include "TestForm.h"
#include "TextContrast.h"
#include "UntQuorvel.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <cmath>

namespace {
constexpr int kInset = 2; // px inside a control's edge: leaves out bevels

// A desktop theme's dark palette: light text on dark surfaces.
QPalette DarkPalette()
{
    QPalette dark(QColor(53, 53, 53), QColor(30, 30, 30));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(238, 238, 236));
    dark.setColor(QPalette::Base, QColor(45, 45, 45));
    dark.setColor(QPalette::Button, QColor(60, 60, 60));
    return dark;
}

// A desktop style that paints buttons in its own dark grey and tips light grey on white, as
// Windows' themed tips under Wine, whatever the palette says.
class TOwnColoursStyle : public QProxyStyle
{
public:
    TOwnColoursStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        if (widget->windowType() == Qt::ToolTip) {
            QPalette palette = widget->palette();
            palette.setColor(QPalette::ToolTipText, QColor(166, 166, 166));
            widget->setPalette(palette);
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_PanelButtonCommand)
            painter->fillRect(option->rect, QColor(60, 60, 60));
        else if (element == PE_PanelTipLabel)
            painter->fillRect(option->rect, Qt::white);
        else
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};
constexpr char kOwnColoursStyle[] = "own colours";

QStyle *MakeStyle(const QString &name)
{
    if (name == QLatin1String(kOwnColoursStyle))
        return new TOwnColoursStyle;
    return QStyleFactory::create(name);
}

} // namespace

class tst_Appearance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void textContrast_data();
    void textContrast();
    void causeTipIsReadable_data();
    void causeTipIsReadable();
    void designColoursStayUnderAThemeChange();
    void etchedGroupFrames_data();
    void etchedGroupFrames();

private:
    std::unique_ptr<TForm1> MakeForm();

    TFakeSystemClock::TLog FClockLog;
};

void tst_Appearance::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

void tst_Appearance::cleanupTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

std::unique_ptr<TForm1> tst_Appearance::MakeForm()
{
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(TScriptedTimeServer::UnusedPort());
    auto form = MakeTestForm(nobody, FClockLog);
    const QString time = QStringLiteral("2026/12/12 14:03:19");
    form->pnlNowDateTime->setText(time);
    form->pnlDateTime->setText(time);
    form->pnlNTPDateTime->setText(time);
    return form;
}

void tst_Appearance::textContrast_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("control");

    const QStringList controls{"GroupBox3",      "GroupBox1",   "GroupBox2",      "Panel1",
                               "Panel3",         "Panel2",      "pnlNowDateTime", "pnlDateTime",
                               "pnlNTPDateTime", "sbStatus",    "btnSet",         "btnExit",
                               "btnReConnect",   "cmbHostName", "Label1",         "Label2"};
    for (const char *style : {"Fusion", "Windows", kOwnColoursStyle})
        for (const QString &control : controls)
            QTest::addRow("%s dark: %s", style, qPrintable(control))
                << QString::fromLatin1(style) << control;
}

void tst_Appearance::textContrast()
{
    QFETCH(QString, style);
    QFETCH(QString, control);
    // The desktop's choices come first, as at start-up: style, then its dark palette.
    QApplication::setStyle(MakeStyle(style));
    QApplication::setPalette(DarkPalette());
    const std::unique_ptr<TForm1> form = MakeForm();
    form->sbStatus->SetSimpleText(QStringLiteral("ＮＴＰから情報を取得しました。"));
    const QImage image = form->grab().toImage();

    auto *widget = form->findChild<QWidget *>(control);
    QVERIFY(widget);
    QRect area = widget->rect().adjusted(kInset, kInset, -kInset, -kInset);
    if (auto *box = qobject_cast<TGroupBox *>(widget))
        area = box->CaptionRect();
    else if (auto *bar = qobject_cast<TStatusBar *>(widget))
        area = bar->findChild<QLabel *>()->geometry().adjusted(kInset, kInset, -2 * kInset - 20,
                                                               -kInset); // leaves out the grip
    else if (qobject_cast<QComboBox *>(widget))
        area.setRight(area.left() + area.width() / 2); // the text, not the arrow
    area.moveTopLeft(widget->mapTo(form.get(), area.topLeft()));

    const TTextContrast measured = MeasureContrast(image, area);
    QVERIFY2(measured.Ratio >= kMinimumContrast, qPrintable(Describe(measured)));
}

void tst_Appearance::causeTipIsReadable_data()
{
    QTest::addColumn<QString>("style");
    for (const char *style : {"Fusion", "Windows", kOwnColoursStyle})
        QTest::addRow("%s dark", style) << QString::fromLatin1(style);
}

void tst_Appearance::causeTipIsReadable()
{
    QFETCH(QString, style);
    QApplication::setStyle(MakeStyle(style));
    QApplication::setPalette(DarkPalette());
    const std::unique_ptr<TForm1> form = MakeForm();
    TStatusBar *bar = form->sbStatus;
    QVERIFY2(!bar->Cause().isEmpty(), "the first query should have failed with a cause");

    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support raise()");
    TTextContrast measured;
    const QString fault = MeasureCauseTip(*bar, measured);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY2(measured.Ratio >= kMinimumContrast, qPrintable(Describe(measured)));
    QCOMPARE(measured.Background & 0xffffff, kTipBackground & 0xffffff);
}

void tst_Appearance::designColoursStayUnderAThemeChange()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const std::unique_ptr<TForm1> form = MakeForm();
    QApplication::setPalette(DarkPalette()); // the desktop turns dark while the window is open
    const QImage image = form->grab().toImage();
    const auto inside = [&](QWidget *w) {
        const QPoint p = w->mapTo(form.get(), QPoint(kInset + 1, kInset + 1));
        return image.pixel(p) & 0xffffff;
    };
    QCOMPARE(image.pixel(2, 50) & 0xffffff, qRgb(179, 253, 221) & 0xffffff);
    QCOMPARE(inside(form->pnlDateTime), 0u);
    QCOMPARE(inside(form->Panel3), qRgb(185, 225, 249) & 0xffffff);
    QCOMPARE(form->palette().color(QPalette::WindowText).rgb(), qRgb(0, 0, 0));
}

void tst_Appearance::etchedGroupFrames_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("NTP情報") << "GroupBox3";
    QTest::newRow("NTP取得時の時刻") << "GroupBox1";
    QTest::newRow("ＮＴＰサーバ名／ＩＰアドレス") << "GroupBox2";
}

void tst_Appearance::etchedGroupFrames()
{
    QFETCH(QString, box);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const std::unique_ptr<TForm1> form = MakeForm();
    auto *group = form->findChild<TGroupBox *>(box);
    QVERIFY(group);
    const QImage image = form->grab().toImage();
    const QColor dark = form->palette().color(QPalette::Dark);
    const QRgb shadow = dark.rgb() & 0xffffff;
    const QRgb light = 0xffffff;
    const auto at = [&](int x, int y) {
        return image.pixel(group->mapTo(form.get(), QPoint(x, y))) & 0xffffff;
    };
    const QRect caption = group->CaptionRect();
    const int top = group->TopLineY();
    const int right = group->width() - 1;
    const int bottom = group->height() - 1;
    const int middle = (top + bottom) / 2;

    // The caption sits on the top line about 8 px in, the line through its middle.
    QVERIFY2(caption.left() >= 4 && caption.left() <= 10,
             qPrintable(QString::number(caption.left())));
    QVERIFY(std::abs(caption.center().y() - top) <= 1);
    QVERIFY(caption.right() < right - 8);
    // The frame fills the designed rectangle: its last row and column are the light line.
    QCOMPARE(at(2, top), shadow);
    QCOMPARE(at(2, top + 1), light);
    QCOMPARE(at(right - 4, top), shadow);
    QCOMPARE(at(0, middle), shadow);
    QCOMPARE(at(1, middle), light);
    QCOMPARE(at(right - 1, middle), shadow);
    QCOMPARE(at(right, middle), light);
    QCOMPARE(at(right / 2, bottom - 1), shadow);
    QCOMPARE(at(right / 2, bottom), light);
    QCOMPARE(at(right, bottom), light);
    // Behind the caption the line is left out: no shadow pixel on it.
    for (int x = caption.left(); x <= caption.right(); ++x)
        QVERIFY2(at(x, top) != shadow || at(x, top + 1) != light, qPrintable(QString::number(x)));
    // Nothing of the frame above the top line.
    QCOMPARE(at(right / 2 + caption.right() / 2, 0), qRgb(179, 253, 221) & 0xffffff);
}

QTEST_MAIN(tst_Appearance)
#include "tst_appearance.moc"
