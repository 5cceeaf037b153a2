#include "ClockCauses.h"

namespace clockcause {

QString InvalidRecord(int year, int month, int day, int hour, int minute, int second)
{
    return QStringLiteral("設定しようとした時刻 %1-%2-%3 %4:%5:%6 は正しい日時ではありません。")
        .arg(year)
        .arg(month)
        .arg(day)
        .arg(hour)
        .arg(minute)
        .arg(second);
}

QString BeforeBuildDay(std::chrono::year_month_day built)
{
    return QStringLiteral(
               "サーバの時刻がこのプログラムの作成日 %1-%2-%3 より前なので、時計を設定しません。")
        .arg(int(built.year()))
        .arg(unsigned(built.month()), 2, 10, QLatin1Char('0'))
        .arg(unsigned(built.day()), 2, 10, QLatin1Char('0'));
}

QString TooFarAhead(std::chrono::years plausible, std::chrono::year_month_day ceiling)
{
    return QStringLiteral("サーバの時刻がこのプログラムの作成日から %1 年後の %2-%3-%4 "
                          "より先なので、時計を設定しません。")
        .arg(plausible.count())
        .arg(int(ceiling.year()))
        .arg(unsigned(ceiling.month()), 2, 10, QLatin1Char('0'))
        .arg(unsigned(ceiling.day()), 2, 10, QLatin1Char('0'));
}

QString UnknownServerTime()
{
    return QStringLiteral("サーバが時刻を知らないことを示す 0 を返したので、時計を設定しません。");
}

QString NoPrivilege()
{
    return QStringLiteral("時計を変更する権限がありません。");
}

QString NoCapSysTime()
{
    return QStringLiteral("時計を変更する権限（CAP_SYS_TIME）がありません。");
}

QString PasswordDeclined()
{
    return QStringLiteral(
        "時計を変更する権限が得られませんでした（パスワードの確認が通らなかったか、"
        "時刻サービスに権限がありません）。");
}

QString NoPasswordAgent()
{
    return QStringLiteral(
        "時計を変更する権限がありません（パスワードを尋ねるエージェントが動いていません）。");
}

QString PasswordTimedOut()
{
    return QStringLiteral(
        "時計を変更する権限を確認できませんでした（パスワードの確認が時間切れになりました）。");
}

QString AutomaticSync()
{
    return QStringLiteral("自動時刻同期が有効なため設定できません（「timedatectl set-ntp false」"
                          "か日付と時刻の設定で無効にできます）。");
}

QString NoBus()
{
    return QStringLiteral("時刻サービスに接続できません（システムバスに届きません）。");
}

QString BusSilent(std::chrono::milliseconds bound)
{
    return QStringLiteral(
               "時刻サービスに接続できません（システムバスが %1 秒以内に応答しませんでした）。")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(bound).count());
}

QString BusLost()
{
    return QStringLiteral("時刻サービスに接続できません（システムバスとの接続が切れました）。");
}

QString NoTimeService()
{
    return QStringLiteral(
        "時刻サービスに接続できません（システムバスに org.freedesktop.timedate1 がありません）。");
}

QString Abandoned()
{
    return QStringLiteral("終了の指示があったので、時刻サービスの応答を待つのをやめました。");
}

QString TimeRejected()
{
    return QStringLiteral("時刻サービスが設定する時刻を不正として受け付けませんでした。");
}

QString ServiceRefused()
{
    return QStringLiteral("時刻サービスが時計の設定を拒否しました。");
}

QString SystemRefused()
{
    return QStringLiteral("システムが時計の設定を拒否しました。");
}

QString NoAuthorisationService()
{
    return QStringLiteral("このシステムには変更の許可を確認するサービス（polkit）がないため、"
                          "時計を変更できません。");
}

} // namespace clockcause
