#pragma once
// A TCP client socket whose every wait (name lookup, connect, read) runs a nested
// event loop bounded by a timer (TBoundedWait), so the window keeps painting and
// ticking while a query is out. Everything but the lookup itself happens on the GUI
// thread. A name with several addresses gets staggered connection attempts (RFC 8305).
// While Busy(), a nested wait is on the stack: destroy the component with deleteLater(),
// never delete.
// Public time servers refuse clients that ask too often, so connections to one server
// are kept Spacing apart; the attempts of one query to a name's addresses count as one.

#include "HostText.h"
#include "Lookup.h"
#include "ResetWatch.h"
#include "SockError.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QDeadlineTimer;
class QTcpSocket;
class TBoundedWait;

class TPowersock : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultTimeOut{500};
    // RFC 8305's recommended "Connection Attempt Delay".
    static constexpr std::chrono::milliseconds kAttemptDelay{250};
    // The public servers' rule: one query every 4 seconds at most.
    static constexpr std::chrono::milliseconds kDefaultSpacing = std::chrono::seconds(4);

    explicit TPowersock(QObject *owner = nullptr);
    ~TPowersock() override;

    QString Host;
    quint16 Port = 0;
    // In ms, as the design has it; for each phase afresh: lookup, connect, read.
    int TimeOut = int(kDefaultTimeOut.count());
    // A design property the form sets to 0 (no progress reports); this client makes no
    // progress reports, so it has no effect and nothing tests its value.
    int ReportLevel = 0;
    // Looks names up; tests put a stand-in here. "localhost" and names under
    // ".invalid" never reach it (RFC 6761).
    TResolver Resolver = SystemResolve;
    // The least time from the start of one connection to the start of the next to the
    // same server: the same name, or the same address. Waited inside the query, before
    // it connects and apart from its TimeOut; 0 never waits.
    std::chrono::milliseconds Spacing = kDefaultSpacing;

    // True from the start to the end of a query, waits included.
    bool Busy() const noexcept { return FBusy; }

    // Aborts the connection and emits OnDisconnect, also when none was open.
    // While a query is running this does nothing at all, not even the signal:
    // the caller that was refused must not cut the running query short, and that
    // query emits its own OnDisconnect when it closes.
    void Disconnect();

    // Ends the running query at once, as if the application were quitting: its wait
    // returns, every later wait of it returns at once, and the query fails. Nothing
    // happens when no query runs.
    void Abort();

signals:
    void OnConnect(QObject *Sender);
    void OnDisconnect(QObject *Sender);
    // The query waits, before connecting, for Spacing to pass since the last connection
    // to this server began; wait is how long, from now.
    void OnWaitForServerRule(QObject *Sender, std::chrono::milliseconds wait);
    // That wait is over, also when it was cut short.
    void OnServerRuleWaited(QObject *Sender);

protected:
    // Holds the component busy for one query; a second query is refused at once.
    class TQueryScope
    {
    public:
        explicit TQueryScope(TPowersock &sock);
        ~TQueryScope();
        TQueryScope(const TQueryScope &) = delete;
        TQueryScope &operator=(const TQueryScope &) = delete;

    private:
        TPowersock &FSock;
    };

    // Resolves Host (or its own host:port form) and connects, emitting OnConnect.
    void Open();
    // Waits until exactly count bytes have arrived; fewer is a failure.
    QByteArray ReadExactly(qsizetype count);
    // Aborts the connection; emits OnDisconnect if OnConnect was emitted.
    void Close();

private:
    using TClock = std::chrono::steady_clock;
    struct TVisit
    {
        QString Name; // as looked up, in lower case; empty for an address literal
        QHostAddress Address;
        TClock::time_point Began;
    };

    QList<QHostAddress> Resolve(const THostTarget &target);
    void WaitForServerRule(const QString &name, const QList<QHostAddress> &addresses);
    void ConnectTo(const QString &name, const QList<QHostAddress> &addresses, quint16 port);
    // Waits until done() or the deadline; on the deadline throws timedOut.
    void WaitUntil(const std::function<bool()> &done, const QDeadlineTimer &deadline,
                   const ESockError &timedOut);
    // Waits until something may have changed or the bound passes.
    void WaitAtMost(std::chrono::milliseconds bound);
    static void DropSocket(QTcpSocket *&socket);
    void DropConnection();
    // TimeOut as a duration; a negative one counts as 0.
    std::chrono::milliseconds Bound() const noexcept;
    [[noreturn]] void Fail(const ESockError &error);

    QString FServer;               // what the running query's causes call the server
    QTcpSocket *FSocket = nullptr; // the open connection, if any
    TResetWatch FResetWatch;       // on FSocket's connection
    // Every wait of a query; abandoned by Abort(), reset for the next query.
    std::unique_ptr<TBoundedWait> FWait;
    bool FBusy = false;
    bool FAnnounced = false; // OnConnect was emitted for the open connection
    std::unique_ptr<TLookup> FLookup;
    bool FLookedUp = false;
    QList<QHostAddress> FLookupResult;
    std::vector<TVisit> FVisits; // connections begun within the last Spacing
};
