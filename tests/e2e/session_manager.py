"""A stand-in for gnome-session's inhibitors on the session bus, as a user's GNOME session has
them: it owns org.gnome.SessionManager, takes Inhibit and Uninhibit, answers IsInhibited and
publishes the InhibitedActions property, which the shell's idle monitor watches. An inhibitor
goes when the program that asked leaves the bus, as gnome-session drops it.

    session_manager.py

It runs on the bus of DBUS_SESSION_BUS_ADDRESS until that bus ends."""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.gnome.SessionManager"
PATH = "/org/gnome/SessionManager"
PROPERTIES = "org.freedesktop.DBus.Properties"


class SessionManager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.inhibitors = {}  # cookie -> (caller, flags)
        self.next_cookie = 1

    def actions(self):
        flags = 0
        for _, inhibitor_flags in self.inhibitors.values():
            flags |= inhibitor_flags
        return flags

    def changed(self, before):
        if self.actions() != before:
            self.PropertiesChanged(NAME, {"InhibitedActions": dbus.UInt32(self.actions())}, [])

    @dbus.service.method(NAME, in_signature="susu", out_signature="u", sender_keyword="caller")
    def Inhibit(self, app_id, toplevel_xid, reason, flags, caller=None):
        before = self.actions()
        cookie = self.next_cookie
        self.next_cookie += 1
        self.inhibitors[cookie] = (caller, int(flags))
        self.bus.watch_name_owner(caller, lambda owner: owner or self.forget_caller(caller))
        self.changed(before)
        return cookie

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def Uninhibit(self, cookie):
        before = self.actions()
        if self.inhibitors.pop(int(cookie), None) is None:
            raise dbus.exceptions.DBusException("Unable to uninhibit: Invalid cookie",
                                                name="org.gnome.SessionManager.NotInhibited")
        self.changed(before)

    def forget_caller(self, caller):
        before = self.actions()
        self.inhibitors = {cookie: held for cookie, held in self.inhibitors.items() if held[0] != caller}
        self.changed(before)

    @dbus.service.method(NAME, in_signature="u", out_signature="b")
    def IsInhibited(self, flags):
        return bool(self.actions() & flags)

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"InhibitedActions": dbus.UInt32(self.actions())} if interface == NAME else {}

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()  # its end ends this program
    manager = SessionManager(bus)  # noqa: F841  (serves while it lives)
    name = dbus.service.BusName(NAME, bus)  # noqa: F841  (owned while it lives)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
