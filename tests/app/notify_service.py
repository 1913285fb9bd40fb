#!/usr/bin/python3
"""A desktop notification service for tests: owns org.freedesktop.Notifications on the
session bus the test started, answers Notify with rising ids, CloseNotification and
GetCapabilities, and writes every call with all its arguments to a file, one JSON line each.
The test asks it, through its own interface org.tessaly.test.Notifications, to emit
ActionInvoked(id, key) or NotificationClosed(id, reason) as the desktop would.

    notify_service.py <record file>

It prints "ready" once it owns the name, and ends when the bus goes or on SIGTERM.
"""
import json
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
TEST_INTERFACE = "org.tessaly.test.Notifications"


def plain(value):
    """The D-Bus value as JSON: the variant's type is kept beside it where it matters."""
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16,
                          dbus.UInt32, dbus.UInt64)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, dbus.Signature)):
        return str(value)
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, (bytes, bytearray)):
        return list(value)
    return value


class Service(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, PATH)
        self.record = record
        self.next_id = 0

    def write(self, call, **arguments):
        with open(self.record, "a", encoding="utf-8") as out:
            out.write(json.dumps({"call": call, **arguments}, ensure_ascii=False) + "\n")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints,
               expire_timeout):
        self.next_id += 1
        self.write("Notify", id=self.next_id, app_name=plain(app_name),
                   replaces_id=plain(replaces_id), app_icon=plain(app_icon),
                   summary=plain(summary), body=plain(body), actions=plain(actions),
                   hints=plain(hints), expire_timeout=plain(expire_timeout))
        return self.next_id

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        self.write("CloseNotification", id=plain(notification_id))
        self.NotificationClosed(notification_id, dbus.UInt32(3))

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        self.write("GetCapabilities")
        return ["actions", "body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        self.write("GetServerInformation")
        return ("tessaly-test", "tessaly", "1", "1.2")

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, notification_id, action_key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass

    @dbus.service.method(TEST_INTERFACE, in_signature="us", out_signature="")
    def Invoke(self, notification_id, action_key):
        self.ActionInvoked(notification_id, action_key)

    @dbus.service.method(TEST_INTERFACE, in_signature="uu", out_signature="")
    def Close(self, notification_id, reason):
        self.NotificationClosed(notification_id, reason)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    service = Service(bus, sys.argv[1])
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    signal.signal(signal.SIGTERM, lambda *_: loop.quit())
    bus.call_on_disconnection(lambda *_: loop.quit())
    print("ready", flush=True)
    loop.run()
    del name, service


if __name__ == "__main__":
    main()
