/*
 * Shows errors in one modal box with the stop icon, captioned with the application's display name.
 * An error from outside the program is logged first, and the user sees a fixed sentence saying the
 * cause is unknown.
 */
#include "ErrorBox.h"

#include "AppTitle.h"
#include "Exception.h"
#include "Texts.h"
#include "UiLog.h"

#include <QGuiApplication>
#include <QMessageBox>

namespace {

void ShowErrorBox(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                    ErrorBoxText(message), QMessageBox::Ok);
    box.exec();
}

} // namespace

void ShowException(const Exception &error)
{
    ShowErrorBox(error.Message());
}

QString ForeignErrorCause(const char *what)
{
    // A null `what` means the caught object was no std::exception.
    if (what)
        qCWarning(lcUi).noquote() << "error outside the program's own:" << QString::fromUtf8(what);
    else
        qCWarning(lcUi) << "error of no known type";
    return QString::fromUtf8(texts::kUnknownCause);
}

void ShowForeignError(const char *what)
{
    ShowErrorBox(ForeignErrorCause(what));
}
