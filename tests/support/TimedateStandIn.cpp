#include "TimedateStandIn.h"

#include <QDBusError>

bool TTimedateStandIn::Publish(QDBusConnection bus)
{
    // The object is registered before the name is claimed, so a client that sees the name also
    // finds the object.
    return bus.registerObject(kPath, this,
                              QDBusConnection::ExportAllSlots |
                                  QDBusConnection::ExportAllProperties) &&
           bus.registerService(kService);
}

void TTimedateStandIn::Reset()
{
    Calls.clear();
    ErrorName.clear();
    Silent = false;
    Ntp = false;
    FUnanswered.clear();
}

void TTimedateStandIn::SetTime(qlonglong usecUtc, bool relative, bool interactive)
{
    // Each call is recorded before any reply is decided, including calls that are refused or held.
    Calls.append({usecUtc, relative, interactive, message().isInteractiveAuthorizationAllowed()});
    if (Silent) {
        setDelayedReply(true);
        // Keeping the message leaves the delayed reply pending. When no branch sends an error, the
        // slot returns and the caller gets an empty success reply.
        FUnanswered.append(message());
    } else if (!ErrorName.isEmpty()) {
        sendErrorReply(ErrorName, QStringLiteral("refused by the test stand-in"));
    } else if (Ntp) {
        // Checked first, as systemd-timedated does.
        sendErrorReply(QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled"),
                       QStringLiteral("Automatic time synchronization is enabled"));
    } else if (!relative && usecUtc <= 0) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Invalid absolute time"));
    }
}

namespace {

// No service directories: a name nobody owns must stay unowned, never be activated.
constexpr char kSessionConfig[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

} // namespace

TTimedateTestBus::TTimedateTestBus() : TPrivateBus(kSessionConfig) {}
