// The window driven from the keyboard: a command leaves the focus on the button it was
// started from, no key pressed meanwhile reaches "終　了", and Return and Enter press
// buttons and run the server field.

#include "FakeSystemClock.h"
#include "NMTime.h"
#include "ScriptedTimeServer.h"
#include "StatusBar.h"
#include "TestForm.h"
#include "Texts.h"
#include "UntQuorvel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
// Four bytes 100 ms apart: a query long enough to press keys while it runs.
constexpr TScriptedTimeServer::TScript kSlowAnswer{4, 100};
// Falls well inside the query, which the script stretches over at least 300 ms (four bytes 100 ms
// apart), so the timers below fire while the command still runs.
constexpr int kDuringQueryMs = 60;

// Collects the first argument of each recorded SimpleTextChanged, in emission order, so a whole
// status sequence can be compared at once.
QStringList Texts(const QSignalSpy &status)
{
    QStringList seen;
    for (const auto &args : status)
        seen << args.at(0).toString();
    return seen;
}

// How a command is started; only Return and Enter are repeated after the command at the end of
// focusStaysOnTheCommandsButton.
enum class TTrigger
{
    Mouse,
    Space,
    Return,
    Enter
};
} // namespace
// Needed so that TTrigger can be a column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(TTrigger)

class tst_Keyboard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void focusStaysOnTheCommandsButton_data();
    void focusStaysOnTheCommandsButton();
    void returnInTheServerFieldReadsTheTypedServer_data();
    void returnInTheServerFieldReadsTheTypedServer();
    void serverFieldKeysWaitForTheRunningCommand_data();
    void serverFieldKeysWaitForTheRunningCommand();
    void focusMovedByTheUserIsKept();

private:
    // Keys are sent to the window, not to a chosen widget, so Qt delivers them to whichever widget
    // holds the focus, as a real keyboard would.
    QWindow *Window() const { return FForm->windowHandle(); }
    QString ServerText() const { return QStringLiteral("127.0.0.1:%1").arg(FServer->Port()); }

    std::unique_ptr<TScriptedTimeServer> FServer;
    TFakeSystemClock::TLog FClockLog;
    std::unique_ptr<TForm1> FForm;
};

void tst_Keyboard::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

// Each test gets a fresh slow server and a fresh form. The form's start-up query goes to an unused
// port so it ends at once, then the field gets the scripted server's address. The form is shown
// and made active so that window key clicks reach its focus widget.
void tst_Keyboard::init()
{
    FServer = std::make_unique<TScriptedTimeServer>();
    QVERIFY(FServer->IsListening());
    FServer->SetScript(kSlowAnswer);
    FClockLog = {};
    // The first query goes where nothing listens and fails at once; each test then types
    // the scripted server into the field.
    const QString nobody = QStringLiteral("127.0.0.1:%1").arg(TScriptedTimeServer::UnusedPort());
    FForm = MakeTestForm(nobody, FClockLog);
    // Only the edit text changes; returnInTheServerFieldReadsTheTypedServer checks that the list
    // still holds one entry.
    FForm->cmbHostName->setEditText(ServerText());
    FForm->show();
    QApplication::setActiveWindow(FForm.get());
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
}

void tst_Keyboard::cleanup()
{
    // Tears down in reverse order of creation: the form first, then the server.
    FForm.reset();
    FServer.reset();
}

// Eight rows: both buttons, each with four triggers. btnReConnect makes one connection and btnSet
// two.
void tst_Keyboard::focusStaysOnTheCommandsButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<TTrigger>("trigger");
    QTest::addColumn<int>("queries");
    for (const auto &[name, queries] : {std::pair{"btnReConnect", 1}, std::pair{"btnSet", 2}}) {
        const QByteArray tag = name;
        QTest::newRow(tag + " clicked") << name << TTrigger::Mouse << queries;
        QTest::newRow(tag + " Space") << name << TTrigger::Space << queries;
        QTest::newRow(tag + " Return") << name << TTrigger::Return << queries;
        QTest::newRow(tag + " keypad Enter") << name << TTrigger::Enter << queries;
    }
}

void tst_Keyboard::focusStaysOnTheCommandsButton()
{
    QFETCH(QString, button);
    QFETCH(TTrigger, trigger);
    QFETCH(int, queries);
    auto *target = FForm->findChild<QPushButton *>(button);
    QVERIFY(target);
    if (trigger == TTrigger::Mouse)
        FForm->cmbHostName->setFocus(); // the click itself must bring the focus over
    else
        target->setFocus();

    // Meanwhile: every key that would press a focused button, and a click on each
    // command; none may start anything or end the program.
    QList<QWidget *> focusDuring;
    bool runningDuring = false;
    // The trigger call below returns only after the command has ended, so this timer runs inside
    // it. It records the focus before and after each key, then clicks both command buttons.
    QTimer::singleShot(kDuringQueryMs, this, [&] {
        runningDuring = FForm->CommandRunning();
        focusDuring << QApplication::focusWidget();
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(Window(), key);
            focusDuring << QApplication::focusWidget();
        }
        QTest::mouseClick(FForm->btnReConnect, Qt::LeftButton);
        QTest::mouseClick(FForm->btnSet, Qt::LeftButton);
    });

    switch (trigger) {
    case TTrigger::Mouse:
        QTest::mouseClick(target, Qt::LeftButton);
        break;
    case TTrigger::Space:
        QTest::keyClick(Window(), Qt::Key_Space);
        break;
    case TTrigger::Return:
        QTest::keyClick(Window(), Qt::Key_Return);
        break;
    case TTrigger::Enter:
        // Keypad Enter arrives with KeypadModifier; without it the event would not match what a
        // real keypad sends.
        QTest::keyClick(Window(), Qt::Key_Enter, Qt::KeypadModifier);
        break;
    }

    // runningDuring proves the keys and clicks landed mid-command; the next check proves the
    // command was over when the trigger returned.
    QVERIFY(runningDuring);
    QVERIFY(!FForm->CommandRunning());
    for (QWidget *focus : std::as_const(focusDuring))
        QVERIFY2(focus != FForm->btnExit && focus != FForm->cmbHostName,
                 qPrintable(focus ? focus->objectName() : QStringLiteral("(none)")));
    QCOMPARE(QApplication::focusWidget(), target);
    // Any query started by the keys or clicks during the command would raise this count. btnSet
    // expects 2 connections and one clock instant, btnReConnect 1 and none.
    QCOMPARE(FServer->Connections(), queries);
    QCOMPARE(FClockLog.Instants.size(), button == u"btnSet" ? 1 : 0);
    // A close asked for during the command would take effect now.
    QTest::qWait(50);
    // Still visible, so the presses that reached no button did not quietly close the window.
    QVERIFY(FForm->isVisible());

    // And after it, the same key runs the same command again.
    if (trigger != TTrigger::Mouse && trigger != TTrigger::Space) {
        QTest::keyClick(Window(), trigger == TTrigger::Enter ? Qt::Key_Enter : Qt::Key_Return,
                        trigger == TTrigger::Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // One more full run of the same command: btnSet goes from 2 to 4 connections, btnReConnect
        // from 1 to 2.
        QCOMPARE(FServer->Connections(), 2 * queries);
        QCOMPARE(QApplication::focusWidget(), target);
    }
}

void tst_Keyboard::returnInTheServerFieldReadsTheTypedServer_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

// The field is cleared and the address typed key by key before Return or Enter. The press must run
// one read that ends in kReadOk, leave the focus on the combo box and set no clock.
void tst_Keyboard::returnInTheServerFieldReadsTheTypedServer()
{
    QFETCH(int, key);
    FServer->SetScript({});
    QLineEdit *field = FForm->cmbHostName->lineEdit();
    field->setFocus();
    field->clear();
    QTest::keyClicks(field, ServerText());
    QTest::keyClick(Window(), Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);

    QCOMPARE(FServer->Connections(), 1);
    QCOMPARE(FForm->sbStatus->SimpleText(), QString::fromUtf8(texts::kReadOk));
    QCOMPARE(QApplication::focusWidget(), FForm->cmbHostName); // the editor's focus proxy
    QCOMPARE(FForm->cmbHostName->count(), 1); // the typed server is no new list entry
    QVERIFY(FClockLog.Instants.isEmpty());
}

// Status sequences expected, in order: a refresh shows connected, disconnected, read. Setting the
// clock repeats the connect and disconnect pair for its second query and ends with kSetOk.
void tst_Keyboard::serverFieldKeysWaitForTheRunningCommand_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("queries");
    QTest::addColumn<QStringList>("expected");

    const QString connected = QString::fromUtf8(texts::kConnected);
    const QString disconnected = QString::fromUtf8(texts::kDisconnected);
    const QString read = QString::fromUtf8(texts::kReadOk);
    const QStringList refresh{connected, disconnected, read};
    const QStringList setClock =
        refresh + QStringList{connected, disconnected, QString::fromUtf8(texts::kSetOk)};
    QTest::newRow("再取得, Return") << "btnReConnect" << int(Qt::Key_Return) << 1 << refresh;
    QTest::newRow("再取得, keypad Enter") << "btnReConnect" << int(Qt::Key_Enter) << 1 << refresh;
    QTest::newRow("時間設定, Return") << "btnSet" << int(Qt::Key_Return) << 2 << setClock;
    QTest::newRow("時間設定, keypad Enter") << "btnSet" << int(Qt::Key_Enter) << 2 << setClock;
}

// The server field stays enabled during a command; its keys must neither start a second
// query nor disturb the running one.
void tst_Keyboard::serverFieldKeysWaitForTheRunningCommand()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(int, queries);
    QFETCH(QStringList, expected);
    auto *target = FForm->findChild<QPushButton *>(button);
    QVERIFY(target);
    // Records every status text, so any text from a second query started by the key would break
    // the exact comparison below.
    QSignalSpy status(FForm->sbStatus, &TStatusBar::SimpleTextChanged);

    bool runningDuring = false;
    QTimer::singleShot(kDuringQueryMs, this, [&] {
        runningDuring = FForm->CommandRunning();
        // Focus is moved with the reason a click would give, as a user clicking into the field
        // mid-command.
        FForm->cmbHostName->lineEdit()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(Window(), Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    });
    QTest::mouseClick(target, Qt::LeftButton);

    QVERIFY(runningDuring);
    // The focus the user gave the field during the command must survive its end.
    QCOMPARE(QApplication::focusWidget(), FForm->cmbHostName);
    QCOMPARE(FServer->Connections(), queries);
    // btnReConnect must show exactly its three texts, and btnSet its six, with nothing added by
    // the key.
    QCOMPARE(Texts(status), expected);
    QCOMPARE(FClockLog.Instants.size(), button == u"btnSet" ? 1 : 0);
}

// Space on the focused btnReConnect starts a refresh. At 60 ms the focus moves to the field, and
// once the command ends it must not be pulled back to the button.
void tst_Keyboard::focusMovedByTheUserIsKept()
{
    FForm->btnReConnect->setFocus();
    QTimer::singleShot(kDuringQueryMs, this,
                       [&] { FForm->cmbHostName->lineEdit()->setFocus(Qt::MouseFocusReason); });
    QTest::keyClick(Window(), Qt::Key_Space);
    QVERIFY(!FForm->CommandRunning());
    QCOMPARE(QApplication::focusWidget(), FForm->cmbHostName);
}

QTEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
