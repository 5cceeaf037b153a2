#include "StartupFailure.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {
QtMessageHandler previousHandler = nullptr;

void ExitOnFatal(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    previousHandler(type, context, message);
    if (type == QtFatalMsg) {
        std::fflush(stderr);
        std::_Exit(1); // nothing of the program has started yet that would need unwinding
    }
}
} // namespace

TStartupFailureExit::TStartupFailureExit()
{
    previousHandler = qInstallMessageHandler(ExitOnFatal);
}

TStartupFailureExit::~TStartupFailureExit()
{
    qInstallMessageHandler(previousHandler);
}
