// Not a test: the window with the real clock of this platform, driven by the password
// prompt tests as an ordinary user. It asks a time server of its own on loopback, prints
// "ready", waits for a line on stdin, clicks "時間設定" and prints what came of it:
//   asked <server's time, µs since 1970> <computer's clock at the reading, µs>
//   kind <what became of the request: Ok, PasswordDeclined, ...>
//   status <status line>
//   cause <the status bar's tooltip>
// With a number of milliseconds as its argument it closes the window that long after the
// click instead, and prints "closed" when the click returns.

#include "ScriptedTimeServer.h"
#include "StatusBar.h"
#include "SystemClock.h"
#include "TestForm.h"
#include "UntQuorvel.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Passes each request on to the platform's clock and tells which reading it carried.
class TReportingClock final : public ISystemClock
{
public:
    QString BackendName() const override { return FClock->BackendName(); }
    void Abandon() override { FClock->Abandon(); }

protected:
    TClockResult Apply(const quorvel::TSettableTime &time, TClockInstant readAt) override
    {
        std::printf("asked %lld %lld\n",
                    static_cast<long long>(time.Utc().time_since_epoch().count()),
                    static_cast<long long>(readAt.time_since_epoch().count()));
        std::fflush(stdout);
        const TClockResult result = FClock->SetSystemTime(time, readAt);
        std::printf("kind %s\n", KindName(result.Kind));
        std::fflush(stdout);
        return result;
    }

private:
    std::unique_ptr<ISystemClock> FClock = CreateSystemClock();
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TScriptedTimeServer server;
    if (!server.IsListening())
        return 2;
    // The prompt is what is timed here, not the wait between the click's two queries.
    const std::unique_ptr<TForm1> form = MakeTestForm(
        QStringLiteral("127.0.0.1:%1").arg(server.Port()), std::make_unique<TReportingClock>());
    form->show();
    std::printf("ready\n");
    std::fflush(stdout);

    std::string line;
    std::getline(std::cin, line);
    bool ok = false;
    const std::chrono::milliseconds closeAfter(application.arguments().value(1).toInt(&ok));
    if (ok)
        QTimer::singleShot(closeAfter, form.get(), &QWidget::close);
    form->btnSet->click();
    if (ok) {
        std::printf("closed\n");
        return 0;
    }
    std::printf("status %s\ncause %s\n", qPrintable(form->sbStatus->SimpleText()),
                qPrintable(form->sbStatus->Cause()));
    return 0;
}
