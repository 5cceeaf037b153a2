#include "UntQuorvel.h"

#include "ClockTimer.h"
#include "DesignLoader.h"
#include "DisplayForm.h"
#include "ErrorBox.h"
#include "Exception.h"
#include "Guarded.h"
#include "MainIcon.h"
#include "NMTime.h"
#include "ServerTime.h"
#include "StatusBar.h"
#include "SystemClock.h"
#include "Texts.h"
#include "UntQuorvelDesign.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <chrono>

namespace {
// Name lookup, connection and answer, each.
constexpr std::chrono::milliseconds kQueryTimeOut = std::chrono::seconds(5);

void SplitFields(const quorvel::CalendarFields &fields, quint16 &Year, quint16 &Month, quint16 &Day,
                 quint16 &Hour, quint16 &Min, quint16 &Sec) noexcept
{
    Year = fields.Year;
    Month = fields.Month;
    Day = fields.Day;
    Hour = fields.Hour;
    Min = fields.Minute;
    Sec = fields.Second;
}
} // namespace

// A command waits on the network or the clock while the window stays live. Its buttons
// are disabled meanwhile, so a second command can never start inside the first; a close
// asked for meanwhile takes effect once the command is over.
// Qt hands the focus of a button being disabled to the next control, "終　了", where the
// next Space would end the program; so the form holds the focus meanwhile and gives it
// back to the button afterwards, unless the user has moved it.
class TForm1::TCommandGuard
{
public:
    explicit TCommandGuard(TForm1 &form) : FForm(form), FEntered(!form.FCommandRunning)
    {
        if (!FEntered)
            return;
        FForm.FCommandRunning = true;
        QWidget *focus = FForm.focusWidget();
        if (focus == FForm.btnSet || focus == FForm.btnReConnect) {
            FFocusedButton = focus;
            FForm.setFocus(Qt::OtherFocusReason);
        }
        FForm.btnSet->setEnabled(false);
        FForm.btnReConnect->setEnabled(false);
    }
    ~TCommandGuard()
    {
        if (!FEntered)
            return;
        FForm.FCommandRunning = false;
        FForm.btnSet->setEnabled(true);
        FForm.btnReConnect->setEnabled(true);
        const QWidget *focus = FForm.focusWidget();
        if (FFocusedButton && (focus == &FForm || focus == nullptr))
            FFocusedButton->setFocus(Qt::OtherFocusReason);
        if (FForm.FCloseRequested)
            QMetaObject::invokeMethod(&FForm, &QWidget::close, Qt::QueuedConnection);
    }
    TCommandGuard(const TCommandGuard &) = delete;
    TCommandGuard &operator=(const TCommandGuard &) = delete;

    bool Entered() const noexcept { return FEntered; }

private:
    TForm1 &FForm;
    const bool FEntered;
    QPointer<QWidget> FFocusedButton; // the button the command was started from, by key or click
};

TForm1::TForm1(std::unique_ptr<ISystemClock> systemClock, const QStringList &hostPresets,
               QWidget *parent)
    : QWidget(parent), FSystemClock(std::move(systemClock)), FFormatSettings(ReadFormatSettings())
{
    Q_ASSERT(FSystemClock);
    LoadDesign(hostPresets);
    GuardedCall([this] { FormCreate(this); });
}

TForm1::~TForm1() = default;

QStringList TForm1::DefaultHostPresets()
{
    QStringList presets;
    for (const char *host : kHostPresets)
        presets << QString::fromLatin1(host);
    return presets;
}

void TForm1::LoadDesign(const QStringList &hostPresets)
{
    TDesignLoader loader(this);
    loader.Load(Form1Design());
    setWindowIcon(MainIcon());

    btnSet = FindControl<QPushButton>(this, "btnSet");
    sbStatus = FindControl<TStatusBar>(this, "sbStatus");
    btnExit = FindControl<QPushButton>(this, "btnExit");
    Panel1 = FindControl<TPanel>(this, "Panel1");
    pnlNowDateTime = FindControl<TPanel>(this, "pnlNowDateTime");
    GroupBox3 = FindControl<QGroupBox>(this, "GroupBox3");
    GroupBox2 = FindControl<QGroupBox>(this, "GroupBox2");
    cmbHostName = FindControl<QComboBox>(this, "cmbHostName");
    btnReConnect = FindControl<QPushButton>(this, "btnReConnect");
    GroupBox1 = FindControl<QGroupBox>(this, "GroupBox1");
    Panel3 = FindControl<TPanel>(this, "Panel3");
    pnlDateTime = FindControl<TPanel>(this, "pnlDateTime");
    Panel2 = FindControl<TPanel>(this, "Panel2");
    pnlNTPDateTime = FindControl<TPanel>(this, "pnlNTPDateTime");
    Label1 = FindControl<QLabel>(this, "Label1");
    Label2 = FindControl<QLabel>(this, "Label2");

    cmbHostName->setMaxVisibleItems(kHostListRows);
    const QSize itemSize(0, loader.Scaled(kHostListItemHeight));
    for (const QString &host : hostPresets) {
        cmbHostName->addItem(host);
        cmbHostName->setItemData(cmbHostName->count() - 1, itemSize, Qt::SizeHintRole);
    }

    NMTime1 = new TNMTime(this);
    NMTime1->setObjectName(QStringLiteral("NMTime1"));
    NMTime1->Host = hostPresets.value(0);
    NMTime1->Port = TNMTime::kTimePort;
    NMTime1->TimeOut = int(kQueryTimeOut.count());
    NMTime1->ReportLevel = 0;
    ConnectHandler(NMTime1, &TNMTime::OnConnect, this, &TForm1::NMTime1Connect);
    ConnectHandler(NMTime1, &TNMTime::OnDisconnect, this, &TForm1::NMTime1Disconnect);
    connect(NMTime1, &TNMTime::OnWaitForServerRule, this,
            [this](QObject *sender, std::chrono::milliseconds wait) {
                GuardedCall([&] { NMTime1WaitForServerRule(sender, wait); });
            });
    ConnectHandler(NMTime1, &TNMTime::OnServerRuleWaited, this, &TForm1::NMTime1ServerRuleWaited);

    auto *clockTimer = new TClockTimer(this);
    clockTimer->setObjectName(QStringLiteral("tmUpdate"));
    tmUpdate = clockTimer;
    ConnectHandler(tmUpdate, &QTimer::timeout, this, &TForm1::tmUpdateTimer);
    clockTimer->Start();

    ConnectHandler(btnSet, &QPushButton::clicked, this, &TForm1::btnSetClick);
    ConnectHandler(btnReConnect, &QPushButton::clicked, this, &TForm1::btnReConnectClick);
    ConnectHandler(btnExit, &QPushButton::clicked, this, &TForm1::btnExitClick);
    // Return and Enter in the server field read the time from the server typed there.
    ConnectHandler(cmbHostName->lineEdit(), &QLineEdit::returnPressed, this,
                   &TForm1::btnReConnectClick);

    // Screen readers speak the time panels by the label panels beside them, and the
    // status bar by its role.
    pnlNowDateTime->setAccessibleName(Panel1->text());
    pnlDateTime->setAccessibleName(Panel3->text());
    pnlNTPDateTime->setAccessibleName(Panel2->text());
    sbStatus->setAccessibleName(QString::fromUtf8(texts::kStatusBarName));
}

void TForm1::FormCreate(QObject *)
{
    pnlNowDateTime->setText(DisplayForm(Now()));
    pnlDateTime->clear();
    pnlNTPDateTime->clear();
    cmbHostName->setCurrentIndex(0);
    TCommandGuard guard(*this);
    RefreshNTPTime();
}

void TForm1::tmUpdateTimer(QObject *)
{
    pnlNowDateTime->setText(DisplayForm(Now()));
}

void TForm1::NMTime1Connect(QObject *)
{
    ShowStatus(texts::kConnected);
}

void TForm1::NMTime1Disconnect(QObject *)
{
    ShowStatus(texts::kDisconnected);
}

// The status text stays as it is: the wait is part of the command, and the sentence
// beside it tells why nothing seems to happen.
void TForm1::NMTime1WaitForServerRule(QObject *, std::chrono::milliseconds wait)
{
    FCauseBeforeWait = sbStatus->Cause();
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait).count();
    sbStatus->SetCause(QString::fromUtf8(texts::kWaitingForServerRule).arg(seconds));
}

void TForm1::NMTime1ServerRuleWaited(QObject *)
{
    sbStatus->SetCause(FCauseBeforeWait);
}

void TForm1::btnReConnectClick(QObject *)
{
    TCommandGuard guard(*this);
    if (guard.Entered())
        RefreshNTPTime();
}

void TForm1::btnSetClick(QObject *)
{
    TCommandGuard guard(*this);
    if (!guard.Entered())
        return;
    RefreshNTPTime();
    if (FCloseRequested)
        return; // the window is closing: no second query
    SetSystemDateTime();
}

void TForm1::btnExitClick(QObject *)
{
    close();
}

void TForm1::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LocaleChange)
        FFormatSettings = ReadFormatSettings();
    QWidget::changeEvent(event);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (FCommandRunning) {
        // The running command is cut short and the window closes once it has unwound,
        // so closing never waits for a server that does not answer.
        FCloseRequested = true;
        NMTime1->Abort();
        FSystemClock->Abandon();
        event->ignore();
        return;
    }
    event->accept();
}

void TForm1::ShowStatus(const char *text, const QString &cause)
{
    sbStatus->SetSimpleText(QString::fromUtf8(text));
    sbStatus->SetCause(cause);
}

QString TForm1::DisplayForm(quorvel::TDateTime value) const
{
    return DateTimeToStr(value, FFormatSettings);
}

bool TForm1::GetNTPTime(quint16 &Year, quint16 &Month, quint16 &Day, quint16 &Hour, quint16 &Min,
                        quint16 &Sec)
{
    try {
        NMTime1->Host = cmbHostName->currentText();
        const quint32 seconds = NMTime1->TimeInt();
        FNTPSeconds = seconds;
    } catch (const Exception &error) {
        // The status line shows only the outcome; the cause goes beside it.
        return QueryFailed(error.Message());
    } catch (const std::exception &error) {
        // Not one of the time client's own: its words are for the log, not the user.
        return QueryFailed(ForeignErrorCause(error.what()));
    } catch (...) {
        return QueryFailed(ForeignErrorCause(nullptr));
    }
    SplitFields(quorvel::UtcFields(FNTPSeconds), Year, Month, Day, Hour, Min, Sec);
    return true;
}

bool TForm1::QueryFailed(const QString &cause)
{
    FQueryFailure = cause;
    NMTime1->Disconnect();
    return false;
}

bool TForm1::DecodeNTPLocalTime(quint16 &Year, quint16 &Month, quint16 &Day, quint16 &Hour,
                                quint16 &Min, quint16 &Sec)
{
    SplitFields(quorvel::LocalFields(FNTPSeconds), Year, Month, Day, Hour, Min, Sec);
    return true;
}

quorvel::TDateTime TForm1::GetNTPDateTime()
{
    quint16 year, month, day, hour, min, sec;
    DecodeNTPLocalTime(year, month, day, hour, min, sec);
    // Encoded directly: reading a formatted text back would depend on the user's date
    // order and separators.
    return quorvel::FieldsToDateTime({year, month, day, hour, min, sec});
}

bool TForm1::RefreshNTPTime()
{
    quint16 year, month, day, hour, min, sec;
    if (!GetNTPTime(year, month, day, hour, min, sec)) {
        ShowStatus(texts::kReadFailed, FQueryFailure);
        return false;
    }
    FNTPDateTime = GetNTPDateTime();
    pnlNTPDateTime->setText(DisplayForm(FNTPDateTime));
    pnlDateTime->setText(DisplayForm(Now()));
    ShowStatus(texts::kReadOk);
    return true;
}

bool TForm1::SetSystemDateTime()
{
    quint16 year, month, day, hour, min, sec;
    if (!GetNTPTime(year, month, day, hour, min, sec)) {
        ShowStatus(texts::kSetFailed, FQueryFailure);
        return false;
    }
    // The answer's arrival: a clock that changes only after a password prompt is moved on
    // by the time since.
    const TClockInstant readAt = ReadComputerClock();
    FNTPDateTime = GetNTPDateTime();
    const TClockResult result = SetClockFrom(
        *FSystemClock,
        quorvel::TSettableDecision::ForServerSeconds(FNTPSeconds, quorvel::BuildDay()), readAt);
    if (!result.Ok) {
        ShowStatus(texts::kSetFailed, result.Cause);
        return false;
    }
    ShowStatus(texts::kSetOk);
    pnlNTPDateTime->setText(DisplayForm(FNTPDateTime));
    pnlDateTime->setText(DisplayForm(Now()));
    return true;
}
