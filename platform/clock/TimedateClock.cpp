#include "TimedateClock.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>

namespace {

const QString kService = QStringLiteral("org.freedesktop.timedate1");
const QString kPath = QStringLiteral("/org/freedesktop/timedate1");
const QString kInterface = QStringLiteral("org.freedesktop.timedate1");
const QString kSetTime = QStringLiteral("SetTime");

} // namespace

TTimedateClock::TTimedateClock(const QDBusConnection &bus, std::chrono::milliseconds timeout)
    : FBus(bus), FTimeout(timeout)
{
}

TClockResult TTimedateClock::Apply(TClockInstant utc)
{
    if (!FBus.isConnected())
        return TClockResult::Failure(
            QStringLiteral("時刻サービスに接続できません（システムバスがありません）。"));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, kSetTime);
    const bool relative = false;
    const bool interactive = true;
    call << static_cast<qlonglong>(utc.time_since_epoch().count()) << relative << interactive;
    call.setInteractiveAuthorizationAllowed(interactive);

    // Nothing of *this is touched after the loop: the owner may be gone by then.
    QDBusPendingCall pending = FBus.asyncCall(call, static_cast<int>(FTimeout.count()));
    if (!pending.isFinished()) {
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // Unfinished here means the loop was ended from outside, e.g. the application quitting.
    if (!pending.isFinished())
        return TClockResult::Failure(
            QStringLiteral("時刻サービスの応答を待つ間にプログラムが終了しました。"));
    if (pending.isError())
        return TClockResult::Failure(QStringLiteral("時刻サービスが時計の設定を拒否しました: %1。")
                                         .arg(pending.error().name()));
    return TClockResult::Success();
}
