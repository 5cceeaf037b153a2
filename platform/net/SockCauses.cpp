#include "SockCauses.h"

namespace {

QString Text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Milliseconds as the user counts them: "5", "0.3".
QString Seconds(int ms)
{
    return QString::number(double(ms) / 1000.0, 'g', 3);
}

} // namespace

namespace sockcause {

QString NoServer()
{
    return Text("時刻サーバが指定されていません。");
}

QString BadPort(const QString &host)
{
    return Text("「%1」のポート番号が正しくありません（1～65535 の数字で指定します）。").arg(host);
}

QString BadBrackets(const QString &host)
{
    return Text("「%1」の角かっこ [ ] の書き方が正しくありません。").arg(host);
}

QString NotIPv6InBrackets(const QString &host)
{
    return Text("「%1」の角かっこ [ ] の中が IPv6 アドレスではありません。").arg(host);
}

QString NoNameBeforePort(const QString &host)
{
    return Text("「%1」にはポート番号の前にサーバ名がありません。").arg(host);
}

QString Unspecified(const QString &host)
{
    return Text("「%1」は未指定アドレスのため接続先にできません。").arg(host);
}

QString NotDottedQuad(const QString &host)
{
    return Text("「%1」はアドレスの書き方が正しくありません（IPv4 アドレスは a.b.c.d "
                "の形に 10 進数 4 つで書きます）。")
        .arg(host);
}

QString BadName(const QString &name)
{
    return Text("「%1」はホスト名として正しくありません。").arg(name);
}

QString OnlyUnspecified(const QString &name)
{
    return Text("%1 の名前は未指定アドレスにしか解決されず、接続先にできません。").arg(name);
}

QString CannotResolve(const QString &name)
{
    return Text("%1 の名前を解決できません。").arg(name);
}

QString LookupTimedOut(const QString &name, int timeOutMs)
{
    return Text("%1 の名前解決が %2 秒以内に終わりませんでした。").arg(name, Seconds(timeOutMs));
}

QString ConnectTimedOut(const QString &server, int timeOutMs)
{
    return Text("%1 への接続が %2 秒以内に確立しませんでした。").arg(server, Seconds(timeOutMs));
}

QString AnswerTimedOut(const QString &server, int timeOutMs)
{
    return Text("%1 からの応答が %2 秒以内にありませんでした。").arg(server, Seconds(timeOutMs));
}

QString Refused(const QString &server)
{
    return Text("%1 に接続できません（接続を拒否されました）。").arg(server);
}

QString Unreachable(const QString &server)
{
    return Text("%1 に接続できません（ネットワークに到達できません）。").arg(server);
}

QString NotPermitted(const QString &server)
{
    return Text("%1 に接続できません（この計算機で接続が許可されていません）。").arg(server);
}

QString UnsupportedAddress(const QString &server)
{
    return Text("%1 に接続できません（この計算機はこの種類のアドレスを使えません）。").arg(server);
}

QString CannotConnect(const QString &server)
{
    return Text("%1 に接続できません。").arg(server);
}

QString ShortAnswer(const QString &server, qint64 got, qint64 wanted)
{
    return Text("%1 は %2 バイト（必要なのは %3 バイト）を送っただけで接続を閉じました。")
        .arg(server)
        .arg(got)
        .arg(wanted);
}

QString Reset(const QString &server)
{
    return Text("%1 との接続がリセットされました。").arg(server);
}

QString Interrupted(const QString &server)
{
    return Text("プログラムの終了のため、%1 への問い合わせを中断しました。").arg(server);
}

QString StillRunning(const QString &server)
{
    return Text("%1 への問い合わせがまだ終わっていません。").arg(server);
}

} // namespace sockcause
