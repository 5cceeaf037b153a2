#pragma once
// The real window as the form tests make it: its first query to `host` (on loopback), the
// clock given, a recording fake unless one is, and no wait between queries to one server,
// so a test's queries follow one another at once. tst_spacing makes its own, with the wait.

#include "FakeSystemClock.h"
#include "UntQuorvel.h"

#include <memory>

std::unique_ptr<TForm1> MakeTestForm(const QString &host, std::unique_ptr<ISystemClock> clock);
std::unique_ptr<TForm1> MakeTestForm(const QString &host, TFakeSystemClock::TLog &clockLog);
