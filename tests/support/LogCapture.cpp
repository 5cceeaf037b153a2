#include "LogCapture.h"

#include <QThread>

namespace {
TLogCapture *gCapture = nullptr;
} // namespace

TLogCapture::TLogCapture(const char *category) : FCategory(category)
{
    Q_ASSERT(!gCapture);
    gCapture = this;
    FPrevious = qInstallMessageHandler(&TLogCapture::Record);
}

TLogCapture::~TLogCapture()
{
    qInstallMessageHandler(FPrevious);
    gCapture = nullptr;
}

QList<TLogCapture::TLine> TLogCapture::Lines() const
{
    const QMutexLocker lock(&FMutex);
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
    TLogCapture *capture = gCapture;
    if (capture && context.category && capture->FCategory == context.category) {
        const QMutexLocker lock(&capture->FMutex);
        capture->FLines.append({text, QThread::currentThread()});
        return;
    }
    if (capture && capture->FPrevious)
        capture->FPrevious(type, context, text);
}
