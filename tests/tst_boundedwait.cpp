// The one nested loop with a time limit: how each wait ends, from the main loop as in the
// program, and that nothing of a wait is left running once it has returned.

#include "BoundedWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <optional>

using namespace std::chrono_literals;
using TEnd = TBoundedWait::TEnd;

namespace {

// Far beyond any row's own timing: reaching it means the wait was not ended.
constexpr std::chrono::milliseconds kLongBound = 10s;
constexpr std::chrono::milliseconds kShortBound = 200ms;
constexpr std::chrono::milliseconds kActAfter = 50ms;
// A coarse timer may fire up to 5% early.
constexpr std::chrono::milliseconds kEarliestTimeOut = kShortBound * 95 / 100;

enum class TAct
{
    Nothing,
    Finish,
    Abandon,
    EnterAgain,
    Quit,
};

} // namespace

class tst_BoundedWait : public QObject
{
    Q_OBJECT

private slots:
    void endsAsTold_data();
    void endsAsTold();
    void abandonHoldsUntilReset();
    void enterUntilWaitsForItsCondition_data();
    void enterUntilWaitsForItsCondition();
    void runningOutIsSeenBeforeTheTimerFires();
};

void tst_BoundedWait::endsAsTold_data()
{
    QTest::addColumn<TAct>("before");
    QTest::addColumn<TAct>("during");
    QTest::addColumn<std::chrono::milliseconds>("bound");
    QTest::addColumn<TEnd>("expected");

    QTest::newRow("finished") << TAct::Nothing << TAct::Finish << kLongBound << TEnd::Finished;
    QTest::newRow("finished before it starts")
        << TAct::Finish << TAct::Nothing << kLongBound << TEnd::Finished;
    QTest::newRow("timed out") << TAct::Nothing << TAct::Nothing << kShortBound << TEnd::TimedOut;
    // Below kEarliestTimeOut the row asks for the whole bound: a wait ends no earlier.
    QTest::newRow("timed out, not early")
        << TAct::Nothing << TAct::Nothing << 150ms << TEnd::TimedOut;
    QTest::newRow("no time at all") << TAct::Nothing << TAct::Nothing << 0ms << TEnd::TimedOut;
    QTest::newRow("abandoned") << TAct::Nothing << TAct::Abandon << kLongBound << TEnd::Abandoned;
    QTest::newRow("abandoned before it starts")
        << TAct::Abandon << TAct::Nothing << kLongBound << TEnd::Abandoned;
    // The second entry is refused and the first goes on until its own end.
    QTest::newRow("entered twice")
        << TAct::Nothing << TAct::EnterAgain << kShortBound << TEnd::TimedOut;
    QTest::newRow("application quitting")
        << TAct::Nothing << TAct::Quit << kLongBound << TEnd::Quitting;
}

void tst_BoundedWait::endsAsTold()
{
    QFETCH(const TAct, before);
    QFETCH(const TAct, during);
    QFETCH(const std::chrono::milliseconds, bound);
    QFETCH(const TEnd, expected);

    TBoundedWait wait;
    if (before == TAct::Finish)
        wait.Finish();
    if (before == TAct::Abandon)
        wait.Abandon();

    std::optional<TEnd> second;
    bool wasWaiting = false;
    QObject row; // a wait that returned at once leaves no act behind for the next row
    QTimer::singleShot(kActAfter, &row, [&] {
        wasWaiting = wait.IsWaiting();
        switch (during) {
        case TAct::Nothing:
            break;
        case TAct::Finish:
            wait.Finish();
            break;
        case TAct::Abandon:
            wait.Abandon();
            break;
        case TAct::EnterAgain:
            second = wait.Enter(kLongBound);
            break;
        case TAct::Quit:
            QCoreApplication::quit();
            break;
        }
    });

    // As in the program: the wait starts from the main loop.
    std::optional<TEnd> end;
    qint64 ms = -1;
    QTimer::singleShot(0, &row, [&] {
        QElapsedTimer elapsed;
        elapsed.start();
        end = wait.Enter(bound);
        ms = elapsed.elapsed();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();

    QVERIFY(end);
    QCOMPARE(*end, expected);
    QCOMPARE(wait.Outcome(), expected);
    QVERIFY(!wait.IsWaiting());
    QCOMPARE(wasWaiting, before == TAct::Nothing && bound > 0ms);
    if (expected == TEnd::TimedOut)
        QVERIFY2(ms >= std::min(kEarliestTimeOut, bound).count(), qPrintable(QString::number(ms)));
    else
        QVERIFY2(ms < kLongBound.count() / 2, qPrintable(QString::number(ms)));
    if (during == TAct::EnterAgain)
        QCOMPARE(second, std::optional(TEnd::Refused));
}

void tst_BoundedWait::abandonHoldsUntilReset()
{
    TBoundedWait wait;
    wait.Abandon();
    wait.Finish();
    QCOMPARE(wait.Enter(kLongBound), TEnd::Abandoned);
    QCOMPARE(wait.Enter(kLongBound), TEnd::Abandoned);

    wait.Reset();
    QCOMPARE(wait.Enter(kShortBound), TEnd::TimedOut);
}

void tst_BoundedWait::enterUntilWaitsForItsCondition_data()
{
    QTest::addColumn<int>("wakes");
    QTest::addColumn<int>("needed");
    QTest::addColumn<TEnd>("expected");

    QTest::newRow("already done") << 0 << 0 << TEnd::Finished;
    QTest::newRow("done after some wakes") << 5 << 3 << TEnd::Finished;
    QTest::newRow("woken, never done") << 3 << 4 << TEnd::TimedOut;
}

void tst_BoundedWait::enterUntilWaitsForItsCondition()
{
    QFETCH(const int, wakes);
    QFETCH(const int, needed);
    QFETCH(const TEnd, expected);

    TBoundedWait wait;
    int woken = 0;
    QTimer waker;
    connect(&waker, &QTimer::timeout, this, [&] {
        if (woken < wakes) {
            ++woken;
            wait.Finish();
        }
    });
    waker.start(10ms);

    const TEnd end = wait.EnterUntil([&] { return woken >= needed; }, QDeadlineTimer(kShortBound));
    QCOMPARE(end, expected);
    QCOMPARE(woken, expected == TEnd::Finished ? needed : wakes);
}

// Work that holds the loop past the bound learns it has run out without waiting for the
// loop's timer; outside a wait nothing has.
void tst_BoundedWait::runningOutIsSeenBeforeTheTimerFires()
{
    TBoundedWait wait;
    QVERIFY(!wait.HasRunOut());
    std::optional<bool> atStart;
    std::optional<bool> pastTheBound;
    QTimer::singleShot(0, this, [&] {
        atStart = wait.HasRunOut();
        QElapsedTimer held;
        held.start();
        while (std::chrono::milliseconds(held.elapsed()) <= kShortBound) {
        }
        pastTheBound = wait.HasRunOut();
    });

    QCOMPARE(wait.Enter(kShortBound), TEnd::TimedOut);
    QCOMPARE(atStart, std::optional(false));
    QCOMPARE(pastTheBound, std::optional(true));
    QVERIFY(!wait.HasRunOut());
}

QTEST_GUILESS_MAIN(tst_BoundedWait)
#include "tst_boundedwait.moc"
