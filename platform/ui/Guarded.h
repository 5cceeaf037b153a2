#pragma once
// Every handler runs through here, so no error ever unwinds through Qt's frames: an
// escaped error is shown in the error box, the rest of the handler is skipped and the
// program goes on.

#include "ErrorBox.h"
#include "Exception.h"

#include <QObject>
#include <exception>
#include <utility>

// The one last stop for errors: the handlers' and the whole start's. True when the
// handler ran to its end, false when an error was shown instead.
template <typename Fn> bool GuardedCall(Fn &&handler) noexcept
{
    try {
        std::forward<Fn>(handler)();
        return true;
    } catch (const Exception &error) {
        ShowException(error);
    } catch (const std::exception &error) {
        ShowForeignError(error.what());
    } catch (...) {
        ShowForeignError(nullptr);
    }
    return false;
}

// Connects `signal` of `sender` to a form handler taking the sender, the
// shape every event handler of a form has.
template <typename Sender, typename Signal, typename Form>
QMetaObject::Connection ConnectHandler(Sender *sender, Signal signal, Form *form,
                                       void (Form::*handler)(QObject *))
{
    return QObject::connect(sender, signal, form, [sender, form, handler] {
        GuardedCall([&] { (form->*handler)(sender); });
    });
}
