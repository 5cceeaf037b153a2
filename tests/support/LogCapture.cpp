#include "LogCapture.h"

#include <QMutex>
#include <QThread>

namespace {
// Held while a line is recorded and while the capture comes or goes: a lookup thread may
// still log as the capture ends.
QMutex gCaptureMutex;
TLogCapture *gCapture = nullptr;
} // namespace

TLogCapture::TLogCapture(const char *category) : FCategory(category)
{
    const QMutexLocker lock(&gCaptureMutex);
    Q_ASSERT(!gCapture);
    gCapture = this;
    FPrevious = qInstallMessageHandler(&TLogCapture::Record);
}

TLogCapture::~TLogCapture()
{
    const QMutexLocker lock(&gCaptureMutex);
    qInstallMessageHandler(FPrevious);
    gCapture = nullptr;
}

QList<TLogCapture::TLine> TLogCapture::Lines() const
{
    const QMutexLocker lock(&gCaptureMutex);
    return FLines;
}

QStringList TLogCapture::Texts() const
{
    QStringList texts;
    for (const TLine &line : Lines())
        texts << line.Text;
    return texts;
}

void TLogCapture::Record(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const QMutexLocker lock(&gCaptureMutex);
    if (!gCapture)
        return;
    if (context.category && gCapture->FCategory == context.category)
        gCapture->FLines.append({text, QThread::currentThread()});
    else if (gCapture->FPrevious)
        gCapture->FPrevious(type, context, text);
}
