// The main window as designed: every control's place, text, font, colours and frame,
// the Tab chain, and what moves when the window is resized.

#include "DesignLoader.h"
#include "DisplayForm.h"
#include "FakeSystemClock.h"
#include "NMTime.h"
#include "Panel.h"
#include "ScriptedTimeServer.h"
#include "StatusBar.h"
#include "TestForm.h"
#include "UntQuorvel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// Colours are compared exactly against palette entries or against pixels grabbed from a panel.
constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kLightBlue = qRgb(185, 225, 249);
constexpr QRgb kPink = qRgb(255, 128, 128);
// qRgb always sets alpha to 0xff, so the value 1 (alpha 0) cannot equal any colour in the table
// and marks a column to skip.
constexpr QRgb kNone = 1; // not checked

// The family name the matched face reports. Fontconfig gives it in the user's language
// ("IPA Pゴシック" under ja_JP), so the design's face is compared with the face that its
// plain name matches, not with the name itself.
QString FaceFamily(const QString &name)
{
    // QFontInfo reports the face the font database actually resolved, not the name that was
    // requested.
    return QFontInfo(QFont(name)).family();
}

// Returns the caption of a label, button or group box, and an empty string for any other widget,
// such as the combo box.
QString Text(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QPushButton *>(w))
        return button->text();
    if (auto *box = qobject_cast<const QGroupBox *>(w))
        return box->title();
    return {};
}
} // namespace

// init builds a fresh form before each slot and cleanup destroys it, so text set on panels in one
// row cannot leak into the next.
class tst_Design : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void window();
    void scaling_data();
    void scaling();
    void control_data();
    void control();
    void serverField();
    void timeClient();
    void tabChain();
    void resizeMovesOnlyTheStatusBar();
    void longStatusIsCutAtTheRightEnd();
    void longDateIsDrawnSmallerNotCut_data();
    void longDateIsDrawnSmallerNotCut();
    void liveClockTicksJustAfterEachSecond();
    void localeChangeIsReadAgain();

private:
    // Handed to MakeTestForm with every form; as a member it lives longer than each form.
    TFakeSystemClock::TLog FClockLog;
    // Sole owner of the form under test; reset in cleanup before the next init builds another.
    std::unique_ptr<TForm1> FForm;
};

void tst_Design::initTestCase()
{
    // Without the stand-in faces every font would match one fallback and prove nothing.
    const QString proportional = FaceFamily(QStringLiteral("IPAPGothic"));
    const QString fixed = FaceFamily(QStringLiteral("IPAGothic"));
    QVERIFY2(proportional.startsWith(u"IPA") && fixed.startsWith(u"IPA") && proportional != fixed,
             qPrintable(proportional + u'|' + fixed));
    // Every test starts under the same locale; cleanup sets it again because
    // localeChangeIsReadAgain switches to German.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

void tst_Design::init()
{
    // Nothing listens there: the first query fails at once and stays on this machine.
    const QString host = QStringLiteral("127.0.0.1:%1").arg(TScriptedTimeServer::UnusedPort());
    // A new form per test, pointed at a port where nothing answers.
    FForm = MakeTestForm(host, FClockLog);
}

void tst_Design::cleanup()
{
    // The form is destroyed before the locale is restored, so it never sees the restored default.
    FForm.reset();
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

void tst_Design::window()
{
    QCOMPARE(FForm->windowTitle(), QStringLiteral("Quorvel"));
    QCOMPARE(FForm->pos(), QPoint(192, 107));
    QCOMPARE(FForm->size(), QSize(371, 425));
    QCOMPARE(FForm->palette().color(QPalette::Window).rgb(), qRgb(179, 253, 221));
    QVERIFY(FForm->autoFillBackground());
    QCOMPARE(QFontInfo(FForm->font()).pixelSize(), 12);
    QVERIFY(FForm->windowIcon().availableSizes().contains(QSize(32, 32)));
    // MakeTestForm leaves the window hidden; slots that need it on screen show it themselves.
    QVERIFY(!FForm->isVisible()); // nothing is shown before the loop runs
    // Label1's text must fit its designed width of 247 px in the matched face.
    QVERIFY(FForm->Label1->fontMetrics().horizontalAdvance(FForm->Label1->text()) <= 247);
}

void tst_Design::scaling_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("scale");
    QTest::newRow("96 dpi: as designed") << 96 << 1.0;
    QTest::newRow("120 dpi: 15 px text") << 120 << 1.25;
    QTest::newRow("144 dpi: 18 px text") << 144 << 1.5;
    // 12 px × 100 / 96 is 12.5 px, which rounds to 13, so the expected scale is 13/12 rather than
    // 100/96.
    QTest::newRow("100 dpi: text height rounds to 13") << 100 << 13.0 / 12;
}

void tst_Design::scaling()
{
    QFETCH(int, dpi);
    QFETCH(double, scale);
    // Exact comparison of doubles, so DesignScale must produce these exact quotients.
    QCOMPARE(DesignScale(dpi), scale);
}

void tst_Design::control_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QRgb>("textColor");
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<int>("frame");

    const QString pg = QStringLiteral("IPAPGothic");
    const QString g = QStringLiteral("IPAGothic");
    // Frame values hold QFrame shape and shadow bits together; -1 in a row means the frame is not
    // checked.
    const int none = QFrame::NoFrame;
    const int raised = QFrame::Panel | QFrame::Raised;
    const int lowered = QFrame::Panel | QFrame::Sunken;
    // The form's objectName is expected to be empty; the parent column compares object names.
    const QString form = QStringLiteral("");
    // A null text means the caption is not compared at all, whereas an empty "" requires an empty
    // caption.
    const QString designTime = QString();

    // name: parent, left top width height, text, font, text colour, background, frame
    QTest::newRow("Label1") << form << QRect(64, 384, 247, 12) << QString() << pg << 12 << false
                            << kNone << kNone << none;
    // String-literal concatenation: QUORVEL_VERSION must expand to a string literal for this to
    // compile.
    QTest::newRow("Label2") << form << QRect(296, 0, 63, 12) << "Version:" QUORVEL_VERSION << pg
                            << 12 << false << kNone << kNone << none;
    QTest::newRow("btnSet") << form << QRect(40, 328, 97, 41) << "時間設定" << pg << 19 << false
                            << kNone << kNone << -1;
    QTest::newRow("sbStatus") << form << QRect(0, 396, 371, 29) << QString() << pg << 12 << false
                              << kNone << kNone << -1;
    QTest::newRow("btnExit") << form << QRect(216, 328, 97, 41) << "終　了" << pg << 19 << false
                             << kNone << kNone << -1;
    QTest::newRow("Panel1") << form << QRect(24, 16, 105, 25) << "現在の時刻" << pg << 19 << false
                            << kBlack << kLightBlue << raised;
    QTest::newRow("pnlNowDateTime") << form << QRect(128, 16, 193, 25) << designTime << g << 16
                                    << true << kGreen << kBlack << lowered;
    QTest::newRow("GroupBox3") << form << QRect(8, 56, 353, 265) << "NTP情報" << pg << 16 << false
                               << kNone << kNone << -1;
    QTest::newRow("GroupBox2") << "GroupBox3" << QRect(16, 152, 321, 105)
                               << "ＮＴＰサーバ名／ＩＰアドレス" << pg << 19 << false << kNone
                               << kNone << -1;
    QTest::newRow("cmbHostName") << "GroupBox2" << QRect(16, 32, 289, 27) << QString() << pg << 19
                                 << false << kNone << kNone << -1;
    QTest::newRow("btnReConnect") << "GroupBox2" << QRect(80, 64, 153, 33) << "再取得" << pg << 19
                                  << false << kNone << kNone << -1;
    QTest::newRow("GroupBox1") << "GroupBox3" << QRect(16, 24, 321, 121) << "NTP取得時の時刻" << pg
                               << 19 << false << kNone << kNone << -1;
    QTest::newRow("Panel3") << "GroupBox1" << QRect(16, 32, 89, 25) << "システム" << pg << 19
                            << false << kBlack << kLightBlue << raised;
    QTest::newRow("pnlDateTime") << "GroupBox1" << QRect(104, 32, 193, 25) << "" << g << 16 << true
                                 << kGreen << kBlack << lowered;
    QTest::newRow("Panel2") << "GroupBox1" << QRect(16, 72, 89, 25) << "ＮＴＰ" << pg << 19 << false
                            << kBlack << kPink << raised;
    QTest::newRow("pnlNTPDateTime") << "GroupBox1" << QRect(104, 72, 193, 25) << "" << g << 16
                                    << true << kGreen << kBlack << lowered;
}

void tst_Design::control()
{
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, pixels);
    QFETCH(bool, bold);
    QFETCH(QRgb, textColor);
    QFETCH(QRgb, background);
    QFETCH(int, frame);

    // The row name doubles as the objectName of the control to look up.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    auto *w = FForm->findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    // An empty objectName alone does not prove the parent is the form, so the pointer is compared
    // too.
    if (parent.isEmpty())
        QCOMPARE(w->parentWidget(), FForm.get());
    // Only plain labels may size themselves to their text; panels are held to their exact designed
    // geometry in the else branch.
    if (qobject_cast<QLabel *>(w) && !qobject_cast<TPanel *>(w)) {
        // A label sizes itself to its text, so a wider stand-in face never clips it: to
        // the right, or leftwards from its designed right edge where the window ends.
        const QWidget *window = w->parentWidget();
        // For Label2 at left 296 with width 63, if the face makes it wider than the 75 px left in
        // a 371 px window, its right edge must stay at the designed 358.
        if (geometry.left() + w->width() <= window->width())
            QCOMPARE(w->pos(), geometry.topLeft());
        else
            QCOMPARE(w->geometry().right(), geometry.right());
        QCOMPARE(w->y(), geometry.top());
        QVERIFY(w->geometry().right() < window->width());
        QCOMPARE(w->height(), geometry.height());
        QVERIFY(w->width() >= geometry.width());
        // Whatever the placement, the width covers the text's full advance, so nothing is clipped.
        QVERIFY(w->width() >= w->fontMetrics().horizontalAdvance(Text(w)));
    } else {
        QCOMPARE(w->geometry(), geometry);
    }
    // Skipped for a null text; an empty one still has to match.
    if (!text.isNull())
        QCOMPARE(Text(w), text);

    const QFontInfo font(w->font());
    QCOMPARE(font.family(), FaceFamily(family));
    QCOMPARE(font.pixelSize(), pixels);
    QCOMPARE(font.bold(), bold);
    if (textColor != kNone)
        QCOMPARE(w->palette().color(QPalette::WindowText).rgb(), textColor);
    if (background != kNone) {
        QVERIFY(w->autoFillBackground());
        QCOMPARE(w->palette().color(QPalette::Window).rgb(), background);
    }
    if (frame >= 0) {
        auto *panel = qobject_cast<QFrame *>(w);
        QVERIFY(panel);
        // With NoFrame only the shape is compared, since frameStyle would also carry the shadow
        // bits, which do not matter without a frame.
        QCOMPARE(frame == QFrame::NoFrame ? int(panel->frameShape()) : panel->frameStyle(), frame);
        // Every checked frame is one pixel wide.
        QCOMPARE(panel->lineWidth(), 1);
    }
    if (auto *panel = qobject_cast<TPanel *>(w)) {
        QCOMPARE(panel->alignment(), Qt::AlignCenter);
        QVERIFY(!panel->wordWrap());
    }
}

void tst_Design::serverField()
{
    // Three presets: the first is a host name with at least one dot and no path, and the third is
    // an IPv4 address literal.
    const QStringList presets = TForm1::DefaultHostPresets();
    QCOMPARE(presets.size(), 3);
    QVERIFY(!presets[0].contains(u'/') && presets[0].count(u'.') >= 1);
    QVERIFY(QHostAddress(presets[2]).protocol() == QAbstractSocket::IPv4Protocol);

    QComboBox *combo = FForm->cmbHostName;
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->maxVisibleItems(), 8);
    // NoInsert keeps typed names out of the list.
    QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
    QCOMPARE(combo->currentIndex(), 0);
    // Each row in the drop-down list is 19 px high.
    QCOMPARE(combo->view()->sizeHintForRow(0), 19);
}

void tst_Design::timeClient()
{
    QCOMPARE(FForm->NMTime1->Port, TNMTime::kTimePort);
    // A single timeout value applies to each stage on its own, not to the whole exchange.
    QCOMPARE(FForm->NMTime1->TimeOut, 5000); // ms, for each of lookup, connection and answer
}

void tst_Design::tabChain()
{
    // Keyboard focus moves only in an active window, so the form is shown and activated before
    // pressing Tab.
    FForm->show();
    QApplication::setActiveWindow(FForm.get());
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    FForm->btnSet->setFocus();

    QList<QWidget *> visited;
    // Four Tab presses starting from btnSet must go round the chain and come back to btnSet.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // The server field's editor belongs to the field.
        if (focus && focus->parentWidget() == FForm->cmbHostName)
            focus = FForm->cmbHostName;
        visited << focus;
    }
    const QList<QWidget *> expected{FForm->btnExit, FForm->cmbHostName, FForm->btnReConnect,
                                    FForm->btnSet};
    QCOMPARE(visited, expected);
}

void tst_Design::resizeMovesOnlyTheStatusBar()
{
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    QHash<QWidget *, QRect> before;
    // Direct children only: nested controls move with their group boxes, so checking the top-level
    // ones is enough.
    for (auto *w : FForm->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        before.insert(w, w->geometry());

    FForm->resize(520, 600);
    // QTRY waits for the relayout to finish; the 29 px status bar must span the new width and sit
    // at the new bottom edge, 600 - 29 = 571.
    QTRY_COMPARE(FForm->sbStatus->geometry(), QRect(0, 600 - 29, 520, 29));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (it.key() != FForm->sbStatus)
            QCOMPARE(it.key()->geometry(), it.value());
}

void tst_Design::longStatusIsCutAtTheRightEnd()
{
    // The first QLabel inside the status bar holds its simple text.
    auto *part = FForm->sbStatus->findChild<QLabel *>();
    QVERIFY(part);
    QCOMPARE(part->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    const QRect partBefore = part->geometry();
    // 200 copies of one wide character, far wider than the 371 px window.
    const QString longText = QString(200, QChar(0x6642)); // 時…
    FForm->sbStatus->SetSimpleText(longText);
    QCOMPARE(FForm->sbStatus->SimpleText(), longText);
    // Neither the text label nor the bar grows to fit the text; the overflow is cut off on the
    // right instead.
    QCOMPARE(part->geometry(), partBefore);
    QCOMPARE(FForm->sbStatus->geometry(), QRect(0, 396, 371, 29));
}

void tst_Design::longDateIsDrawnSmallerNotCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wider"); // than the panel in its design font, on any face
    QTest::newRow("design form") << QStringLiteral("2026/12/13 12:00:56") << false;
    // Windows' short date of en-US: wider once bold widens each glyph, as Windows draws it.
    QTest::newRow("en-US on Windows") << QStringLiteral("12/13/2026 12:00:56 PM") << false;
    QTest::newRow("longer still") << QStringLiteral("Sunday, 12/13/2026 12:00:56 PM") << true;
}

void tst_Design::longDateIsDrawnSmallerNotCut()
{
    QFETCH(QString, text);
    QFETCH(bool, wider);
    TPanel *panel = FForm->pnlNTPDateTime;
    panel->setText(text);
    const QRect area = panel->contentsRect();
    // Only the widest row is checked to overflow the panel in its design font; the other rows just
    // have to be drawn in full.
    if (wider)
        QVERIFY(panel->fontMetrics().horizontalAdvance(text) > area.width());

    // Text is drawn in kGreen on a black background, so green pixels inside the contents area mark
    // where the text lies.
    const QImage image = panel->grab().toImage();
    int left = image.width(), right = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == kGreen) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // With no green pixel found, left stays at the image width and right stays at -1.
    QVERIFY2(right >= 0, "no text drawn");
    // Nothing of the text lies on the panel's edges, where a cut text ends.
    QVERIFY2(left > area.left() && right < area.right(),
             qPrintable(QStringLiteral("%1..%2 in %3..%4")
                            .arg(left)
                            .arg(right)
                            .arg(area.left())
                            .arg(area.right())));
}

void tst_Design::liveClockTicksJustAfterEachSecond()
{
    // The update timer runs from the start, and its next tick is at most 1002 ms away.
    QVERIFY(FForm->tmUpdate->isActive());
    QVERIFY(FForm->tmUpdate->remainingTime() <= 1002);
    // Clearing the text lets the wait below see the result of a fresh tick.
    FForm->pnlNowDateTime->setText(QString());
    QTRY_VERIFY_WITH_TIMEOUT(!FForm->pnlNowDateTime->text().isEmpty(), 1500);
    // The panel shows the second the tick fell in: the one now, or the one just gone.
    const QString now = DateTimeToStr(Now(), ReadFormatSettings());
    // 1/86'400 of a day is one second.
    const QString before = DateTimeToStr(Now() - 1.0 / 86'400, ReadFormatSettings());
    const QString shown = FForm->pnlNowDateTime->text();
    QVERIFY2(shown == now || shown == before, qPrintable(shown));
}

void tst_Design::localeChangeIsReadAgain()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The event is sent synchronously, and then the timer handler is called directly instead of
    // waiting for the next tick.
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(FForm.get(), &change);
    FForm->tmUpdateTimer(FForm->tmUpdate);
    // German dates use dots as separators, so a dot proves the new locale was read again.
    QVERIFY2(FForm->pnlNowDateTime->text().contains(u'.'),
             qPrintable(FForm->pnlNowDateTime->text()));
}

// Widgets need a QApplication, which QTEST_MAIN creates.
QTEST_MAIN(tst_Design)
#include "tst_design.moc"
