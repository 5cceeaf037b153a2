#pragma once
// polkit's text agent (pkttyagent) for one process, on a terminal of its own as it needs,
// run as a given user; it answers its password prompt as told, after a chosen delay.

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

class TPasswordAgent : public QObject
{
public:
    static constexpr std::chrono::milliseconds kRegisterTimeout = std::chrono::seconds(10);
    // What pkttyagent writes when it waits for the password.
    static inline const QByteArray kPrompt = QByteArrayLiteral("Password: ");

    struct TAnswer
    {
        std::chrono::milliseconds Delay{0}; // from the prompt on
        std::optional<QString> Line;        // nothing: the input ends (Ctrl-D)
        bool Silent = false;                // never answers
    };

    ~TPasswordAgent() override;

    // The installed agent, or empty.
    static QString Program();

    // Starts the agent for `subject` under `setprivOptions` (ending in "--"), the terminal
    // handed to `uid`, and returns once polkitd has it registered. Empty on success.
    QString Start(qint64 subject, const QStringList &setprivOptions, uid_t uid,
                  const TAnswer &answer);
    void Stop();

    qint64 Pid() const { return FProcess.processId(); }
    bool Prompted() const { return FTranscript.contains(kPrompt); }
    // Everything the agent wrote on its terminal.
    QString Transcript() const { return QString::fromLocal8Bit(FTranscript); }

private:
    void Read();

    QProcess FProcess;
    int FTerminal = -1; // the pseudo-terminal's controlling side
    std::unique_ptr<QSocketNotifier> FNotifier;
    QByteArray FTranscript;
    TAnswer FAnswer;
    bool FAnswered = false;
};
