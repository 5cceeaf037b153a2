// What a screen reader is told about the window: every control's name, the times the
// panels show, and the status bar's message beside its failure cause.

#include "FakeSystemClock.h"
#include "NMTime.h"
#include "Panel.h"
#include "ScriptedTimeServer.h"
#include "StatusBar.h"
#include "TestForm.h"
#include "Texts.h"
#include "UntQuorvel.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

namespace {
// In the description column: the text the panel shows, which must be a time.
const QString kShownTime = QStringLiteral("<the time shown>");
} // namespace

class tst_Accessibility : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void names_data();
    void names();
    void everyVisibleControlHasAName();
    void statusBarCarriesMessageAndCause();
    void causeQuotingTheFieldShowsAsTyped_data();
    void causeQuotingTheFieldShowsAsTyped();

private:
    std::unique_ptr<TScriptedTimeServer> FServer;
    TFakeSystemClock::TLog FClockLog;
    std::unique_ptr<TForm1> FForm;
};

void tst_Accessibility::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

void tst_Accessibility::init()
{
    // A first query that succeeds, so every time panel shows a time.
    FServer = std::make_unique<TScriptedTimeServer>();
    QVERIFY(FServer->IsListening());
    const QString host = QStringLiteral("127.0.0.1:%1").arg(FServer->Port());
    FForm = MakeTestForm(host, FClockLog);
    FForm->show();
    QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
}

void tst_Accessibility::cleanup()
{
    FForm.reset();
    FServer.reset();
}

void tst_Accessibility::names_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");

    const int text = QAccessible::StaticText;
    const int button = QAccessible::Button;
    const int group = QAccessible::Grouping;
    QTest::newRow("live clock") << "pnlNowDateTime" << text << "現在の時刻" << kShownTime;
    QTest::newRow("system time at reading") << "pnlDateTime" << text << "システム" << kShownTime;
    QTest::newRow("server time") << "pnlNTPDateTime" << text << "ＮＴＰ" << kShownTime;
    QTest::newRow("label 現在の時刻") << "Panel1" << text << "現在の時刻"
                                      << "";
    QTest::newRow("label システム") << "Panel3" << text << "システム"
                                    << "";
    QTest::newRow("label ＮＴＰ") << "Panel2" << text << "ＮＴＰ"
                                  << "";
    QTest::newRow("outer group") << "GroupBox3" << group << "NTP情報"
                                 << "";
    QTest::newRow("times group") << "GroupBox1" << group << "NTP取得時の時刻"
                                 << "";
    QTest::newRow("server group") << "GroupBox2" << group << "ＮＴＰサーバ名／ＩＰアドレス"
                                  << "";
    QTest::newRow("server field") << "cmbHostName" << int(QAccessible::ComboBox)
                                  << "ＮＴＰサーバ名／ＩＰアドレス"
                                  << "";
    QTest::newRow("時間設定") << "btnSet" << button << "時間設定"
                              << "";
    QTest::newRow("終　了") << "btnExit" << button << "終　了"
                            << "";
    QTest::newRow("再取得") << "btnReConnect" << button << "再取得"
                            << "";
    QTest::newRow("status bar") << "sbStatus" << int(QAccessible::StatusBar) << "状態"
                                << "";
}

void tst_Accessibility::names()
{
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    auto *widget = FForm->findChild<QWidget *>(control);
    QVERIFY(widget);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(int(accessible->role()), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    if (description == kShownTime) {
        const QString shown = static_cast<TPanel *>(widget)->text();
        QVERIFY2(shown.contains(u':') && shown.contains(u'/'), qPrintable(shown));
        QCOMPARE(accessible->text(QAccessible::Description), shown);
        QCOMPARE(accessible->text(QAccessible::Value), shown);
    } else {
        QCOMPARE(accessible->text(QAccessible::Description), description);
    }
}

void tst_Accessibility::everyVisibleControlHasAName()
{
    // The server field's editor, the status bar's part and the window's own parts
    // included: none may be read out as an empty control.
    for (QWidget *widget : FForm->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(FForm.get()) || widget->isWindow())
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        const QString label = QStringLiteral("%1 (%2)").arg(
            widget->objectName(), QString::fromLatin1(widget->metaObject()->className()));
        QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(label));
    }
}

void tst_Accessibility::statusBarCarriesMessageAndCause()
{
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(FForm->sbStatus);
    QVERIFY(bar);
    QCOMPARE(bar->text(QAccessible::Value), QString::fromUtf8(texts::kReadOk));
    QCOMPARE(bar->text(QAccessible::Description), QString());

    // A failed query: the message is the value, the cause stays the description.
    FServer.reset();
    FForm->btnReConnect->click();
    QCOMPARE(bar->text(QAccessible::Value), QString::fromUtf8(texts::kReadFailed));
    QVERIFY(!FForm->sbStatus->Cause().isEmpty());
    QCOMPARE(bar->text(QAccessible::Description), FForm->sbStatus->Cause());
    // The message is a child a screen reader reaches by walking the bar, too.
    bool messageAsChild = false;
    for (int i = 0; i < bar->childCount(); ++i)
        messageAsChild |=
            bar->child(i)->text(QAccessible::Name) == QString::fromUtf8(texts::kReadFailed);
    QVERIFY(messageAsChild);
}

void tst_Accessibility::causeQuotingTheFieldShowsAsTyped_data()
{
    // Names under .invalid fail at once, and their cause quotes the field.
    QTest::addColumn<QString>("typed");
    QTest::newRow("heading markup") << "<h1>big</h1>.invalid";
    QTest::newRow("image from a local file")
        << "<img src=\"/usr/share/icons/hicolor/48x48/apps/x.png\">.invalid";
    QTest::newRow("character reference") << "a&lt;b.invalid";
}

void tst_Accessibility::causeQuotingTheFieldShowsAsTyped()
{
    QFETCH(QString, typed);
    FForm->cmbHostName->setEditText(typed);
    FForm->btnReConnect->click();

    const QString cause = FForm->sbStatus->Cause();
    QVERIFY2(cause.contains(typed), qPrintable(cause));
    QCOMPARE(FForm->sbStatus->accessibleDescription(), cause);
    // What the tooltip shows: rich text when it looks like markup, as QToolTip decides.
    const QString tip = FForm->sbStatus->toolTip();
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    QCOMPARE(shown.toPlainText().simplified(), cause.simplified());
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
