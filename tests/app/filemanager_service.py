#!/usr/bin/python3
"""A file manager service for tests: owns org.freedesktop.FileManager1 on the session bus the
test started and writes every ShowItems, ShowFolders and ShowItemProperties call with its
arguments to a file, one JSON line each.

    filemanager_service.py <record file>

It prints "ready" once it owns the name, and ends when the bus goes or on SIGTERM.
"""
import json
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.FileManager1"
PATH = "/org/freedesktop/FileManager1"


class FileManager(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, PATH)
        self.record = record

    def write(self, method, uris, startup):
        with open(self.record, "a", encoding="utf-8") as out:
            out.write(json.dumps({"method": method, "uris": [str(u) for u in uris],
                                  "startup": str(startup)}) + "\n")

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup):
        self.write("ShowItems", uris, startup)

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowFolders(self, uris, startup):
        self.write("ShowFolders", uris, startup)

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowItemProperties(self, uris, startup):
        self.write("ShowItemProperties", uris, startup)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    bus.call_on_disconnection(lambda *_: loop.quit())
    _name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    FileManager(bus, sys.argv[1])
    signal.signal(signal.SIGTERM, lambda *_: loop.quit())
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    main()
