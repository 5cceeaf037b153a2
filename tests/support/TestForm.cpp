/*
 * Builds the main form for one host with the given clock, or with a fake that records into a log,
 * and empties NMTime1's Spacing.
 */
#include "TestForm.h"

#include "NMTime.h"

std::unique_ptr<TForm1> MakeTestForm(const QString &host, std::unique_ptr<ISystemClock> clock)
{
    auto form = std::make_unique<TForm1>(std::move(clock), QStringList{host});
    form->NMTime1->Spacing = {};
    return form;
}

std::unique_ptr<TForm1> MakeTestForm(const QString &host, TFakeSystemClock::TLog &clockLog)
{
    return MakeTestForm(host, std::make_unique<TFakeSystemClock>(clockLog));
}
