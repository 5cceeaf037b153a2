// Where errors end up: the error box, its caption and text, and a program that goes on.

#include "AppTitle.h"
#include "Application.h"
#include "Exception.h"
#include "Guarded.h"
#include "MessageBoxAnswerer.h"
#include "Texts.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <new>
#include <stdexcept>

namespace {
// A handler in the shape the form's have: it takes the sender and may raise.
class TRaisingHandler : public QObject
{
public:
    // Counts every call, including the one that throws; Finished counts only calls that got past
    // the throw, so after two clicks Entered is 2 and Finished is 1.
    int Entered = 0;
    int Finished = 0;
    // Throws on its first call only, so the test can show that a later click on the same button
    // still reaches the handler and runs it to the end.
    void Click(QObject *)
    {
        ++Entered;
        if (Entered == 1)
            throw Exception(QStringLiteral("日付が正しくありません"));
        ++Finished;
    }
};
} // namespace

class tst_Errors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void title_data();
    void title();
    void boxText_data();
    void boxText();
    void raisingHandlerShowsTheBoxAndTheProgramGoesOn();
    void failingFormCreationShowsNoWindow();
    void runShowsTheFormAndReturnsZero();
    void errorWithoutMessageIsNamedInJapanese_data();
    void errorWithoutMessageIsNamedInJapanese();
};

// The display name set here is the caption the box tests below expect.
void tst_Errors::initTestCase()
{
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorvel"));
}

// The rows show the rule: take the file name after the last separator, whether it is a backslash
// or a slash, and cut it at its first dot. Then keep the first character as it is and lower the
// rest. So "/usr/bin/QUORVEL" gives "Quorvel" and "qUORVEL.EXE" gives "quorvel". A dot in
// "/home/a.b/" is never looked at because only the file name is cut.
void tst_Errors::title_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("Windows program file") << R"(C:\Program Files\Quorvel\Quorvel.exe)"
                                          << "Quorvel";
    QTest::newRow("upper case, no extension") << "/usr/bin/QUORVEL"
                                              << "Quorvel";
    QTest::newRow("cut at the first dot") << "/opt/Quorvel.bin.exe"
                                          << "Quorvel";
    QTest::newRow("first character kept as it is") << "qUORVEL.EXE"
                                                   << "quorvel";
    QTest::newRow("dot in a directory is not cut") << "/home/a.b/Quorvel"
                                                   << "Quorvel";
}

void tst_Errors::title()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(path), title);
}

// A dot is added only when the message is not empty and its last character compares above '.'
// (U+002E). '!' (U+0021), '-' (U+002D) and '.' itself get nothing. '/' (U+002F) and any Japanese
// character, the full stop 。 included, compare above and get one.
void tst_Errors::boxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("letter gets a dot") << "Socket error"
                                       << "Socket error.";
    QTest::newRow("dot is not doubled") << "Done."
                                        << "Done.";
    QTest::newRow("Japanese gets a dot") << "日付ではありません"
                                         << "日付ではありません.";
    QTest::newRow("Japanese full stop gets a dot too") << "終了しました。"
                                                       << "終了しました。.";
    QTest::newRow("! compares below .") << "Stop!"
                                        << "Stop!";
    QTest::newRow("- compares below .") << "a-"
                                        << "a-";
    QTest::newRow("/ compares above .") << "a/"
                                        << "a/.";
}

void tst_Errors::boxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
}

// One raising click must bring exactly one critical box with only OK, the display name as caption
// and the dotted message. The second click must then run the handler through and bring no new box.
void tst_Errors::raisingHandlerShowsTheBoxAndTheProgramGoesOn()
{
    TMessageBoxAnswerer answerer;
    QPushButton button;
    TRaisingHandler handler;
    // Routes the clicked signal to the member function through the guard, so the exception ends in
    // the box and not in the event loop.
    ConnectHandler(&button, &QPushButton::clicked, &handler, &TRaisingHandler::Click);

    button.click();
    QCOMPARE(handler.Entered, 1);
    QCOMPARE(handler.Finished, 0); // the rest of the handler was skipped
    QCOMPARE(answerer.Shown().size(), 1);
    const TShownBox &box = answerer.Shown().first();
    QCOMPARE(box.Caption, QStringLiteral("Quorvel"));
    QCOMPARE(box.Text, QStringLiteral("日付が正しくありません."));
    QCOMPARE(box.Icon, QMessageBox::Critical);
    QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    // The box count stays at 1, so a handler that completes shows nothing.
    button.click();
    QCOMPARE(handler.Finished, 1);
    QCOMPARE(answerer.Shown().size(), 1);
}

// The factory throws after building a widget. RunApplication must then return 1, keep MainForm
// null and leave no visible top-level window other than a message box.
void tst_Errors::failingFormCreationShowsNoWindow()
{
    TMessageBoxAnswerer answerer;
    TApplication application;
    bool created = false;
    const int result = RunApplication(application, [&]() -> std::unique_ptr<QWidget> {
        // The widget exists only so that one real window is destroyed during the unwinding; the
        // loop at the end checks that it never became visible.
        auto form = std::make_unique<QWidget>();
        created = true;
        throw Exception(QStringLiteral("ソケットを作成できません"));
    });
    // A start that ends in the error box is a failed start.
    QCOMPARE(result, 1);
    QVERIFY(created);
    QCOMPARE(application.MainForm(), nullptr);
    QCOMPARE(answerer.Shown().size(), 1);
    QCOMPARE(answerer.Shown().first().Text, QStringLiteral("ソケットを作成できません."));
    for (QWidget *widget : QApplication::topLevelWidgets())
        QVERIFY2(!widget->isVisible() || qobject_cast<QMessageBox *>(widget),
                 qPrintable(widget->metaObject()->className()));
}

// The timer fires from inside the event loop that RunApplication runs. Closing the form there is
// what lets RunApplication return, and the return value 0 marks a normal end.
void tst_Errors::runShowsTheFormAndReturnsZero()
{
    TApplication application;
    bool shownWhileRunning = false;
    QTimer::singleShot(50, [&] {
        shownWhileRunning = application.MainForm() && application.MainForm()->isVisible();
        application.MainForm()->close();
    });
    const int result = RunApplication(application, [] { return std::make_unique<QWidget>(); });
    QCOMPARE(result, 0);
    QVERIFY(shownWhileRunning);
}

// The raised column picks what raise() throws: 0 an int, 1 std::bad_alloc, 2 std::out_of_range.
// logged is the warning expected for it: the fixed text for a throw of no known type, otherwise
// the prefix followed by the exception's own words.
void tst_Errors::errorWithoutMessageIsNamedInJapanese_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<int>("raised"); // see Raise()
    QTest::addColumn<QString>("logged");

    const QString noType = QStringLiteral("error of no known type");
    const QString foreign = QStringLiteral("error outside the program's own: ");
    QTest::newRow("raised by a handler") << false << 0 << noType;
    QTest::newRow("raised while the form is created") << true << 0 << noType;
    QTest::newRow("out of memory, in a handler") << false << 1 << foreign + "std::bad_alloc";
    QTest::newRow("out of memory, while the form is created")
        << true << 1 << foreign + "std::bad_alloc";
    QTest::newRow("a library's English words, in a handler")
        << false << 2 << foreign + "vector::_M_range_check";
}

// Errors from outside the program's own family carry English words for developers, or
// none at all: the box names them in Japanese, and their words go to the log.
void tst_Errors::errorWithoutMessageIsNamedInJapanese()
{
    QFETCH(bool, atStart);
    QFETCH(int, raised);
    QFETCH(QString, logged);
    const auto raise = [raised] {
        if (raised == 1)
            throw std::bad_alloc();
        if (raised == 2)
            throw std::out_of_range("vector::_M_range_check");
        throw 42;
    };
    // The warning must appear with exactly this text, or the test fails when it ends.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(logged));
    TMessageBoxAnswerer answerer;
    // The same throw is tried on both paths: inside the form factory given to RunApplication, and
    // inside GuardedCall from an ordinary connected slot.
    if (atStart) {
        TApplication application;
        const int result = RunApplication(application, [&]() -> std::unique_ptr<QWidget> {
            raise();
            return nullptr;
        });
        QCOMPARE(result, 1);
    } else {
        QPushButton button;
        QObject::connect(&button, &QPushButton::clicked, [&] { GuardedCall(raise); });
        button.click();
    }
    QCOMPARE(answerer.Shown().size(), 1);
    // Whatever was thrown, the box shows only the fixed Japanese cause, so the library's English
    // words reach the log and never the user.
    QCOMPARE(answerer.Shown().first().Text, ErrorBoxText(QString::fromUtf8(texts::kUnknownCause)));
}

QTEST_MAIN(tst_Errors)
#include "tst_errors.moc"
