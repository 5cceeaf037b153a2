#pragma once
// Every text the window shows, in one place. UTF-8.

namespace texts {
inline constexpr char kCaption[] = "Quorvel";
inline constexpr char kDesignTime[] = "時間"; // what the time panels hold until filled

inline constexpr char kSetClock[] = "時間設定";
inline constexpr char kExit[] = "終　了";
inline constexpr char kReConnect[] = "再取得";
inline constexpr char kNow[] = "現在の時刻";
inline constexpr char kNtpInfo[] = "NTP情報";
inline constexpr char kServerName[] = "ＮＴＰサーバ名／ＩＰアドレス";
inline constexpr char kTimesAtReading[] = "NTP取得時の時刻";
inline constexpr char kSystem[] = "システム";
inline constexpr char kNtp[] = "ＮＴＰ";
inline constexpr char kOwnerNotice[] = "Copyright (C) 2026 Quorvel 開発チーム";
inline constexpr char kVersion[] = "Version:" QUORVEL_VERSION; // from project(VERSION)
// The Windows helper as the administrator's confirmation names it (its FileDescription).
inline constexpr char kSetClockHelperName[] = "Quorvel 時間設定";

inline constexpr char kConnected[] = "ＮＴＰサーバへ接続しました。";
inline constexpr char kDisconnected[] = "ＮＴＰサーバを切断しました。";
inline constexpr char kReadOk[] = "ＮＴＰから情報を取得しました。";
inline constexpr char kReadFailed[] = "ＮＴＰとの処理が異常終了しました。";
inline constexpr char kSetOk[] = "システム時間設定が正常に終了しました。";
inline constexpr char kSetFailed[] = "システム時間設定が異常に終了しました。";
// Beside the status line while a query waits to connect; %1 is whole seconds, rounded up.
inline constexpr char kWaitingForServerRule[] =
    "時刻サーバの決まり（同じサーバへの問い合わせは 4 秒に 1 回まで）に従い、あと %1 "
    "秒待ってから接続します。";

// Causes the window itself names; the time client names its own.
// kUnknownCause also stands in the error box for an error that carries no message.
inline constexpr char kUnknownCause[] = "原因の分からないエラーが起きました。";
inline constexpr char kMissingControl[] =
    "ウィンドウの設計に部品「%1」がありません。"; // %1: its name
inline constexpr char kNoClock[] = "このシステムでは時計を設定できません。";

// Why the clock was not set: one sentence each, for the status bar's tooltip. The
// system's own words go to the log only. Numbered fields are filled in by the clock layer.
inline constexpr char kClockBeforeBuildDay[] =
    "サーバの時刻がこのプログラムの作成日 %1 より前なので、時計を設定しません。"; // YYYY-MM-DD
// %1: whole years, %2: YYYY-MM-DD
inline constexpr char kClockTooFarAhead[] =
    "サーバの時刻がこのプログラムの作成日から %1 年後の %2 より先なので、時計を設定しません。";
inline constexpr char kClockUnknownServerTime[] =
    "サーバが時刻を知らないことを示す 0 を返したので、時計を設定しません。";
inline constexpr char kClockNoPrivilege[] = "時計を変更する権限がありません。";
inline constexpr char kClockNoCapSysTime[] = "時計を変更する権限（CAP_SYS_TIME）がありません。";
inline constexpr char kClockPasswordDeclined[] =
    "時計を変更する権限が得られませんでした（パスワードの確認が通らなかったか、"
    "時刻サービスに権限がありません）。";
inline constexpr char kClockNoPasswordAgent[] =
    "時計を変更する権限がありません（パスワードを尋ねるエージェントが動いていません）。";
inline constexpr char kClockAutomaticSync[] =
    "自動時刻同期が有効なため設定できません（「timedatectl set-ntp false」"
    "か日付と時刻の設定で無効にできます）。";
inline constexpr char kClockNoBus[] = "時刻サービスに接続できません（システムバスに届きません）。";
inline constexpr char kClockBusSilent[] =
    "時刻サービスに接続できません（システムバスが %1 秒以内に応答しませんでした）。"; // seconds
inline constexpr char kClockBusLost[] =
    "時刻サービスに接続できません（システムバスとの接続が切れました）。";
inline constexpr char kClockNoTimeService[] =
    "時刻サービスに接続できません（システムバスに org.freedesktop.timedate1 がありません）。";
// Whether the service set the clock is not known, only that it did not say so in time.
inline constexpr char kClockServiceSilent[] = // seconds
    "時刻サービスから %1 秒以内に時計を設定したという返事がありませんでした"
    "（パスワードの確認を開いたままにした場合も、こうなります）。";
inline constexpr char kClockAbandoned[] =
    "終了の指示があったので、時刻サービスの応答を待つのをやめました。";
inline constexpr char kClockTimeRejected[] =
    "時刻サービスが設定する時刻を不正として受け付けませんでした。";
inline constexpr char kClockServiceRefused[] = "時刻サービスが時計の設定を拒否しました。";
inline constexpr char kClockSystemRefused[] = "システムが時計の設定を拒否しました。";
inline constexpr char kClockNoAuthorisationService[] =
    "このシステムには変更の許可を確認するサービス（polkit）がないため、時計を変更できません。";
inline constexpr char kClockConfirmationDeclined[] =
    "管理者の確認（ユーザー アカウント制御）で許可されなかったため、時計を変更しませんでした。";
inline constexpr char kClockHelperMissing[] =
    "時計を設定する補助プログラム %1 がこのプログラムと同じフォルダーにありません。"; // file name
inline constexpr char kClockHelperNotStarted[] =
    "時計を設定する補助プログラムを起動できませんでした（コード %1）。";
inline constexpr char kClockHelperSilent[] =
    "管理者の確認と時計の設定が %1 秒以内に終わりませんでした。"; // seconds
inline constexpr char kClockHelperFailed[] =
    "時計を設定する補助プログラムが時計を設定できませんでした（コード %1）。";

// Why a query to the time server failed, one sentence per kind of failure. %1 is the
// server as the user typed or named it; a time-out's %2 is in seconds ("5", "0.3"); a
// short answer's %2 is the bytes that came and %3 the bytes needed. The system's own
// wording never goes in: it is English whatever the user's language.
inline constexpr char kSockNoServer[] = "時刻サーバが指定されていません。";
inline constexpr char kSockBadPort[] =
    "「%1」のポート番号が正しくありません（1～65535 の数字で指定します）。";
inline constexpr char kSockBadBrackets[] = "「%1」の角かっこ [ ] の書き方が正しくありません。";
inline constexpr char kSockNotIPv6InBrackets[] =
    "「%1」の角かっこ [ ] の中が IPv6 アドレスではありません。";
inline constexpr char kSockNoNameBeforePort[] = "「%1」にはポート番号の前にサーバ名がありません。";
inline constexpr char kSockUnspecified[] = "「%1」は未指定アドレスのため接続先にできません。";
inline constexpr char kSockNotDottedQuad[] =
    "「%1」はアドレスの書き方が正しくありません（IPv4 アドレスは a.b.c.d の形に 10 進数 4 "
    "つで書きます）。";
inline constexpr char kSockNameTooLong[] =
    "「%1」はホスト名として長すぎます（ASCII の形で全体が 253 文字まで、ドットで区切った各部分が "
    "63 文字までです）。";
inline constexpr char kSockInvisibleCharacter[] =
    "「%1」には目に見えない文字（ゼロ幅の結合文字や文字の向きを変える制御文字など）が"
    "含まれています。";
inline constexpr char kSockBroadcast[] =
    "「%1」はブロードキャストアドレスのため接続先にできません。";
inline constexpr char kSockMulticast[] = "「%1」はマルチキャストアドレスのため接続先にできません。";
inline constexpr char kSockUnknownScope[] =
    "「%1」の % の後ろが、この計算機のネットワークインターフェースの名前でも番号でもありません。";
inline constexpr char kSockBadName[] = "「%1」はホスト名として正しくありません。";
inline constexpr char kSockCannotResolve[] = "%1 の名前を解決できません。";
inline constexpr char kSockOnlyUnspecified[] =
    "%1 の名前は未指定アドレスにしか解決されず、接続先にできません。";
inline constexpr char kSockLookupTimedOut[] = "%1 の名前解決が %2 秒以内に終わりませんでした。";
inline constexpr char kSockRefused[] = "%1 に接続できません（接続を拒否されました）。";
inline constexpr char kSockUnreachable[] = "%1 に接続できません（ネットワークに到達できません）。";
inline constexpr char kSockNotPermitted[] =
    "%1 に接続できません（この計算機で接続が許可されていません）。";
inline constexpr char kSockUnsupportedAddress[] =
    "%1 に接続できません（この計算機はこの種類のアドレスを使えません）。";
inline constexpr char kSockCannotConnect[] = "%1 に接続できません。";
inline constexpr char kSockConnectTimedOut[] = "%1 への接続が %2 秒以内に確立しませんでした。";
inline constexpr char kSockReset[] = "%1 との接続がリセットされました。";
inline constexpr char kSockShortAnswer[] =
    "%1 は %2 バイト（必要なのは %3 バイト）を送っただけで接続を閉じました。";
inline constexpr char kSockAnswerTimedOut[] = "%1 からの応答が %2 秒以内にありませんでした。";
inline constexpr char kSockStillRunning[] = "%1 への問い合わせがまだ終わっていません。";
inline constexpr char kSockInterrupted[] =
    "プログラムの終了のため、%1 への問い合わせを中断しました。";

// What screen readers call the parts without a caption of their own.
inline constexpr char kStatusBarName[] = "状態";
inline constexpr char kSizeGripName[] = "サイズ変更グリップ";

// The one line on standard error when no display can be reached. In English, as a terminal
// without Japanese fonts shows it, and as logs are searched.
inline constexpr char kNoDisplay[] = "Quorvel: no display: neither DISPLAY nor WAYLAND_DISPLAY "
                                     "can be used, and Quorvel is a desktop program.";
} // namespace texts
