/*
 * Supplies TPrivateBus with a system-type bus configuration: a socket named system_bus_socket in
 * the temporary directory (through %1), EXTERNAL authentication, and a default policy that allows
 * signals and requested replies but denies owning names and sending method calls, except to the
 * bus itself. Root may also use the bus's Monitoring interface. Both installed system.d
 * directories are included, so the services' own policy files add their rules on top.
 */
#include "PrivateSystemBus.h"

namespace {

// The default policy of Debian's system.conf, without its user, pid file, syslog and
// service activation.
constexpr char kConfig[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <deny own="*"/>
    <deny send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
    <allow send_destination="org.freedesktop.DBus" send_interface="org.freedesktop.DBus"/>
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Introspectable"/>
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Properties"/>
  </policy>
  <policy user="root">
    <allow send_destination="org.freedesktop.DBus"
           send_interface="org.freedesktop.DBus.Monitoring"/>
  </policy>
  <includedir>/usr/share/dbus-1/system.d</includedir>
  <includedir>/etc/dbus-1/system.d</includedir>
</busconfig>
)";

} // namespace

// The configuration is a static array, so the pointer TPrivateBus keeps stays valid for the
// object's whole life.
TPrivateSystemBus::TPrivateSystemBus() : TPrivateBus(kConfig) {}
