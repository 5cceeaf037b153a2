#pragma once
// Records what one logging category says while it lives, and on which thread, for tests
// that must see a line's thread or that nothing was said; QTest::ignoreMessage serves the
// rest. The category's filter rules stay the test's to set.

#include <QList>
#include <QString>
#include <QtGlobal>

class QThread;

class TLogCapture
{
public:
    struct TLine
    {
        QString Text;
        QThread *Thread = nullptr;
    };

    // `category`: its name, "quorvel.net". One capture at a time.
    explicit TLogCapture(const char *category);
    ~TLogCapture();
    TLogCapture(const TLogCapture &) = delete;
    TLogCapture &operator=(const TLogCapture &) = delete;

    QList<TLine> Lines() const;
    QStringList Texts() const;

private:
    static void Record(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QByteArray FCategory;
    QtMessageHandler FPrevious = nullptr;
    QList<TLine> FLines; // under the capture's mutex: a line may come from any thread
};
