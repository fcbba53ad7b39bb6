"""A stand-in for systemd-logind on a system bus of the test's own, as the desktop's
would come: it owns org.freedesktop.login1, answers the manager's GetSession and
GetSessionByPID with one session, and sends the signals a session's lock and the
machine's sleep send.

    fake_logind.py BUS-ADDRESS

It prints "ready" once it owns its name and "asked NAME" at each question. Lines on
standard input: "lock" sends Lock on the session, "lock-other" Lock on another
session, "sleep" PrepareForSleep(true); end of input ends it."""

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.login1"
MANAGER = "org.freedesktop.login1.Manager"
SESSION = "org.freedesktop.login1.Session"
SESSION_ID = "e2e"
PATH = "/org/freedesktop/login1"


class Manager(dbus.service.Object):
    @dbus.service.method(MANAGER, in_signature="s", out_signature="o")
    def GetSession(self, session_id):
        print("asked GetSession", session_id, flush=True)
        if session_id != SESSION_ID:
            raise dbus.exceptions.DBusException("No such session", name="org.freedesktop.login1.NoSuchSession")
        return dbus.ObjectPath(f"{PATH}/session/{SESSION_ID}")

    @dbus.service.method(MANAGER, in_signature="u", out_signature="o")
    def GetSessionByPID(self, pid):
        print("asked GetSessionByPID", pid, flush=True)
        return dbus.ObjectPath(f"{PATH}/session/{SESSION_ID}")

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForSleep(self, start):
        pass


class Session(dbus.service.Object):
    @dbus.service.signal(SESSION, signature="")
    def Lock(self):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    name = dbus.service.BusName(NAME, bus)  # noqa: F841  (owned while it lives)
    manager = Manager(bus, PATH)
    ours = Session(bus, f"{PATH}/session/{SESSION_ID}")
    other = Session(bus, f"{PATH}/session/other")
    loop = GLib.MainLoop()

    def command(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        word = line.strip()
        if word == "lock":
            ours.Lock()
        elif word == "lock-other":
            other.Lock()
        elif word == "sleep":
            manager.PrepareForSleep(True)
        print("sent", word, flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    sys.exit(main())
