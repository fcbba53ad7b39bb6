// What the extension does, for every shell it supports: the entry files only hand it the
// shell's own modules. It starts the saver when the session is idle and holds the saver's
// windows above every window and every part of the shell; the saver's rules (its way out,
// its movement test) stay in the saver.

import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import GObject from 'gi://GObject';
import Clutter from 'gi://Clutter';
import St from 'gi://St';

export const BusName = 'org.vortisk.Vortisk.Holder';
const ObjectPath = '/org/vortisk/Vortisk/Holder';
const HolderInterface = `<node>
  <interface name="org.vortisk.Vortisk.Holder">
    <method name="Hold"/>
    <method name="WatchKeys"/>
    <method name="PlaceSplash">
      <arg type="i" name="x" direction="in"/>
      <arg type="i" name="y" direction="in"/>
    </method>
  </interface>
</node>`;
// Only the program of this name is held: another one that calls itself Vortisk is not.
const ProgramName = 'vortisk';

function programOf(pid) {
    try {
        return GLib.path_get_basename(GLib.file_read_link(`/proc/${pid}/exe`));
    } catch (e) {
        return null;
    }
}

export class Holder {
    // shell: { Main }, the shell's main module; settings: the extension's own.
    constructor(shell, settings) {
        this._main = shell.Main;
        this._settings = settings;
        // pid -> { windows: Set, nameWatch }
        this._held = new Map();
        this._splashPlace = null;
        this._started = null;
        this._signals = [];
        this._bannersBlocked = false;
        // Over the monitors added during the run, beneath the saver's windows.
        this._blanks = [];
    }

    enable() {
        this._idleMonitor = global.backend.get_core_idle_monitor();
        this._armIdle();
        this._connect(this._settings, 'changed::idle-delay', () => this._armIdle());
        this._connect(global.display, 'window-created', (_display, window) => this._windowCreated(window));
        // Whatever the shell adds above its windows later (a notification, an OSD) stays below ours.
        const added = GObject.signal_lookup('child-added', Clutter.Actor) ? 'child-added' : 'actor-added';
        this._connect(this._main.layoutManager.uiGroup, added, () => this._raiseAll());
        // Every restack puts each window's actor at the bottom of its parent: ours go up again.
        this._connect(global.display, 'restacked', () => this._raiseAll());
        this._connect(this._main.layoutManager, 'monitors-changed', () => this._monitorsChanged());
        this._connect(global.stage, 'notify::key-focus', () => this._shellTookKeys());
        this._connect(this._main.overview, 'showing', () => this._shellTookKeys(true));
        this._dbus = Gio.DBusExportedObject.wrapJSObject(HolderInterface, this);
        this._dbus.export(Gio.DBus.session, ObjectPath);
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BusName, Gio.BusNameOwnerFlags.NONE,
            null, null);
    }

    disable() {
        for (const pid of [...this._held.keys()])
            this._release(pid);
        if (this._idleWatch)
            this._idleMonitor.remove_watch(this._idleWatch);
        this._idleWatch = 0;
        for (const [object, id] of this._signals)
            object.disconnect(id);
        this._signals = [];
        Gio.bus_unown_name(this._nameId);
        this._dbus.unexport();
        this._dbus = null;
        // The saver it started goes on as a program of its own; the shell no longer holds it.
        this._started = null;
    }

    _connect(object, signal, handler) {
        this._signals.push([object, object.connect(signal, handler)]);
    }

    // The shell's idle monitor keeps its watches off while gnome-session's inhibitors hold
    // idling off (a video playing), and counts the idle time again from their end.
    _armIdle() {
        if (this._idleWatch)
            this._idleMonitor.remove_watch(this._idleWatch);
        const seconds = this._settings.get_uint('idle-delay');
        this._idleWatch = seconds > 0
            ? this._idleMonitor.add_idle_watch(seconds * 1000, () => this._startSaver()) : 0;
    }

    _startSaver() {
        if (this._held.size > 0 || this._started)
            return;
        let process;
        try {
            process = Gio.Subprocess.new([ProgramName, '/s'], Gio.SubprocessFlags.NONE);
        } catch (e) {
            logError(e, 'Vortisk: the saver did not start');
            return;
        }
        const pid = Number(process.get_identifier());
        this._started = process;
        this._hold(pid);
        process.wait_async(null, () => {
            if (this._started === process)
                this._started = null;
            this._release(pid);
        });
    }

    // The saver asks to be held: the bus says which process asks.
    HoldAsync(_params, invocation) {
        this._callerPid(invocation, pid => {
            this._hold(pid);
            const held = this._held.get(pid);
            if (held && !held.nameWatch) {
                held.nameWatch = Gio.bus_watch_name_on_connection(Gio.DBus.session, invocation.get_sender(),
                    Gio.BusNameWatcherFlags.NONE, null, () => this._release(pid));
            }
            invocation.return_value(null);
        });
    }

    // Answered when the shell takes the keys from the saver: the saver has lost them then.
    WatchKeysAsync(_params, invocation) {
        this._callerPid(invocation, pid => {
            const held = this._held.get(pid);
            if (!held) {
                invocation.return_dbus_error(`${BusName}.Error.NotHeld`, 'Ask to be held first');
                return;
            }
            held.keyWatches.push(invocation);
        });
    }

    PlaceSplashAsync([x, y], invocation) {
        this._callerPid(invocation, pid => {
            if (!this._held.has(pid)) {
                invocation.return_dbus_error(`${BusName}.Error.NotHeld`, 'Ask to be held first');
                return;
            }
            this._splashPlace = { x, y };
            for (const window of this._held.get(pid).windows)
                this._place(window);
            invocation.return_value(null);
        });
    }

    _callerPid(invocation, then) {
        Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
            'GetConnectionUnixProcessID', new GLib.Variant('(s)', [invocation.get_sender()]),
            new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, -1, null, (bus, result) => {
                let pid = 0;
                try {
                    [pid] = bus.call_finish(result).deepUnpack();
                } catch (e) {
                    invocation.return_dbus_error(`${BusName}.Error.Unknown`, 'The bus does not know the caller');
                    return;
                }
                if (programOf(pid) !== ProgramName) {
                    invocation.return_dbus_error(`${BusName}.Error.NotVortisk`, `Only ${ProgramName} is held`);
                    return;
                }
                then(pid);
            });
    }

    _hold(pid) {
        if (this._held.has(pid))
            return;
        this._held.set(pid, { windows: new Set(), nameWatch: 0, keyWatches: [] });
        if (!this._main.messageTray.bannerBlocked) {
            this._main.messageTray.bannerBlocked = true;
            this._bannersBlocked = true;
        }
        for (const actor of global.get_window_actors()) {
            const window = actor.get_meta_window();
            if (window && window.get_pid() === pid)
                this._take(pid, window);
        }
    }

    _release(pid) {
        const held = this._held.get(pid);
        if (!held)
            return;
        this._held.delete(pid);
        if (held.nameWatch)
            Gio.bus_unwatch_name(held.nameWatch);
        const alive = GLib.file_test(`/proc/${pid}`, GLib.FileTest.EXISTS) && programOf(pid) === ProgramName;
        for (const window of held.windows)
            this._letGo(window, alive);
        if (this._held.size === 0) {
            this._unblank();
            this._splashPlace = null;
            if (this._bannersBlocked)
                this._main.messageTray.bannerBlocked = false;
            this._bannersBlocked = false;
        }
    }

    // The shell's own grabs (the overview, its dialogs) take the keys without taking the
    // window's keyboard focus, as the window is hidden behind them elsewhere: the saver is
    // told it has lost the keys.
    _shellTookKeys(overview = false) {
        const focus = global.stage.key_focus;
        if (!overview && !(focus && focus !== global.stage))
            return;
        for (const held of this._held.values()) {
            for (const invocation of held.keyWatches.splice(0))
                invocation.return_value(null);
        }
        // Nor does the overview stay hidden behind a saver that has not ended yet, holding keys.
        if (overview) {
            GLib.idle_add(GLib.PRIORITY_DEFAULT, () => {
                if (this._held.size > 0)
                    this._main.overview.hide();
                return GLib.SOURCE_REMOVE;
            });
        }
    }

    _windowCreated(window) {
        const pid = window.get_pid();
        if (this._held.has(pid))
            this._take(pid, window, false);
    }

    // A window just made is not stacked yet: it is held from its first showing.
    _take(pid, window, shown = true) {
        const held = this._held.get(pid);
        if (held.windows.has(window))
            return;
        held.windows.add(window);
        window._vortiskSignals = [
            window.connect('shown', () => this._arrange(window)),
            window.connect('notify::fullscreen', () => this._arrange(window)),
            window.connect('unmanaged', () => this._forget(held, window)),
        ];
        if (shown)
            this._arrange(window);
    }

    _forget(held, window) {
        for (const id of window._vortiskSignals ?? [])
            window.disconnect(id);
        delete window._vortiskSignals;
        delete window._vortiskPlaced;
        held.windows.delete(window);
    }

    // The saver's windows go above the shell's own top bar, notifications, popups and overview.
    _lift(window) {
        const actor = window.get_compositor_private();
        if (!actor)
            return;
        const top = this._main.layoutManager.uiGroup;
        if (actor.get_parent() !== top) {
            actor.get_parent()?.remove_child(actor);
            top.add_child(actor);
        }
        top.set_child_above_sibling(actor, null);
    }

    _raiseAll() {
        for (const held of this._held.values()) {
            for (const window of held.windows)
                this._lift(window);
        }
    }

    // A window the saver asked full screen covers its monitor; the other one is the splash.
    // The keyboard goes to the splash, then to the window on the primary monitor.
    _arrange(window) {
        if (!window.above)
            window.make_above();
        if (!window.is_on_all_workspaces())
            window.stick();
        this._lift(window);
        const primary = this._main.layoutManager.primaryIndex;
        if (window.is_fullscreen()) {
            // Mutter keeps the monitor a window had when it was made, the primary, as the one to
            // send it back to when monitors change, not the one it asked to fill: it is told.
            if (window.get_monitor() !== primary && window._vortiskPlaced !== window.get_monitor()) {
                window._vortiskPlaced = window.get_monitor();
                window.move_to_monitor(window.get_monitor());
            }
            if (window.get_monitor() === primary)
                window.activate(global.get_current_time());
            return;
        }
        this._place(window);
        if (!this._anyFullscreenFocused())
            window.activate(global.get_current_time());
    }

    _monitorsChanged() {
        const covering = [];
        for (const held of this._held.values()) {
            for (const window of held.windows) {
                if (window.is_fullscreen())
                    covering.push(window.get_monitor());
            }
        }
        // A monitor added during the run is blank from its first frame, beneath the saver's
        // window for it, which comes a few frames later and fades in.
        this._unblank();
        if (covering.length === 0)
            return;
        const top = this._main.layoutManager.uiGroup;
        for (const [index, monitor] of this._main.layoutManager.monitors.entries()) {
            if (covering.includes(index))
                continue;
            const blank = new St.Widget({
                style: 'background-color: black;', reactive: true,
                x: monitor.x, y: monitor.y, width: monitor.width, height: monitor.height,
            });
            this._blanks.push(blank);
            top.add_child(blank);
        }
        this._raiseAll();
    }

    _unblank() {
        for (const blank of this._blanks)
            blank.destroy();
        this._blanks = [];
    }

    _anyFullscreenFocused() {
        const focused = global.display.get_focus_window();
        return focused && focused.is_fullscreen() && this._held.has(focused.get_pid());
    }

    _place(window) {
        if (!this._splashPlace || window.is_fullscreen())
            return;
        const monitor = this._main.layoutManager.primaryMonitor;
        if (window.get_monitor() !== this._main.layoutManager.primaryIndex)
            window.move_to_monitor(this._main.layoutManager.primaryIndex);
        window.move_frame(false, monitor.x + this._splashPlace.x, monitor.y + this._splashPlace.y);
    }

    _letGo(window, alive) {
        for (const id of window._vortiskSignals ?? [])
            window.disconnect(id);
        delete window._vortiskSignals;
        delete window._vortiskPlaced;
        const actor = window.get_compositor_private();
        if (actor && actor.get_parent() === this._main.layoutManager.uiGroup) {
            actor.get_parent().remove_child(actor);
            global.window_group.add_child(actor);
        }
        // The windows of a process that ended are leaving the stack already.
        if (alive) {
            window.unmake_above();
            window.unstick();
        }
    }
}
