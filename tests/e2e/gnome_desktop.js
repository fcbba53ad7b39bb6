// The tests' hands and eyes on GNOME Shell, as a user's own tools have them: keys and
// pointer moves through Mutter's remote desktop, pictures of the screen as
// gnome-screenshot takes them (the shell answers the owner of its name). Reads one request
// a line on standard input and answers each with "ok" or "error: ...":
//   key CODE          a key (evdev code) pressed and released
//   move DX DY        the pointer moved by so many pixels
//   shot PATH         the whole screen into a PNG file
//   inhibit           the session's idle inhibited, as a video player inhibits it
//   uninhibit         that inhibitor gone again, if there is one
//   plug W H          a monitor of that size added to the right, as a remote screen is
//                     through Mutter's screen cast and a PipeWire client that watches it
//   unplug            that monitor gone again, if there is one
const { Gio, GLib } = imports.gi;

const bus = Gio.DBus.session;

function call(name, path, iface, method, args, reply) {
    return bus.call_sync(name, path, iface, method, args, reply ? new GLib.VariantType(reply) : null,
        Gio.DBusCallFlags.NONE, 10000, null);
}

call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus', 'RequestName',
    new GLib.Variant('(su)', ['org.gnome.Screenshot', 4]), '(u)');
const [session] = call('org.gnome.Mutter.RemoteDesktop', '/org/gnome/Mutter/RemoteDesktop',
    'org.gnome.Mutter.RemoteDesktop', 'CreateSession', null, '(o)').deepUnpack();
const remote = 'org.gnome.Mutter.RemoteDesktop.Session';
call('org.gnome.Mutter.RemoteDesktop', session, remote, 'Start', null, null);

// gnome-session's flag for an inhibited idle.
const InhibitIdle = 8;
let inhibitor = null;

const ScreenCast = 'org.gnome.Mutter.ScreenCast';
let plugged = null;

function castCall(path, iface, method, args, reply) {
    return bus.call_sync(ScreenCast, path, `${ScreenCast}${iface}`, method, args,
        reply ? new GLib.VariantType(reply) : null, Gio.DBusCallFlags.NONE, 10000, null);
}

// Mutter makes the virtual monitor once a client takes the stream at the size it asks for.
function plug(width, height) {
    const [session] = castCall('/org/gnome/Mutter/ScreenCast', '', 'CreateSession',
        new GLib.Variant('(a{sv})', [{}]), '(o)').deepUnpack();
    const [stream] = castCall(session, '.Session', 'RecordVirtual', new GLib.Variant('(a{sv})', [{}]),
        '(o)').deepUnpack();
    let node = null;
    const watch = bus.signal_subscribe(ScreenCast, `${ScreenCast}.Stream`, 'PipeWireStreamAdded', stream, null,
        Gio.DBusSignalFlags.NONE, (_bus, _sender, _path, _iface, _signal, args) => {
            [node] = args.deepUnpack();
        });
    castCall(session, '.Session', 'Start', null, null);
    const context = GLib.MainContext.default();
    const deadline = GLib.get_monotonic_time() + 10000000;
    while (node === null && GLib.get_monotonic_time() < deadline)
        context.iteration(false) || GLib.usleep(10000);
    bus.signal_unsubscribe(watch);
    if (node === null)
        throw new Error('the screen cast gave no stream');
    const watcher = Gio.Subprocess.new(['gst-launch-1.0', '-q', 'pipewiresrc', `path=${node}`, '!',
        `video/x-raw,width=${width},height=${height}`, '!', 'fakesink'], Gio.SubprocessFlags.NONE);
    plugged = { session, watcher };
}

function unplug() {
    if (plugged === null)
        return;
    castCall(plugged.session, '.Session', 'Stop', null, null);
    plugged.watcher.force_exit();
    plugged.watcher.wait(null);
    plugged = null;
}

function handle(words) {
    switch (words[0]) {
    case 'key':
        for (const pressed of [true, false]) {
            call('org.gnome.Mutter.RemoteDesktop', session, remote, 'NotifyKeyboardKeycode',
                new GLib.Variant('(ub)', [Number(words[1]), pressed]), null);
        }
        return;
    case 'move':
        call('org.gnome.Mutter.RemoteDesktop', session, remote, 'NotifyPointerMotionRelative',
            new GLib.Variant('(dd)', [Number(words[1]), Number(words[2])]), null);
        return;
    case 'shot': {
        const [done] = call('org.gnome.Shell.Screenshot', '/org/gnome/Shell/Screenshot', 'org.gnome.Shell.Screenshot',
            'Screenshot', new GLib.Variant('(bbs)', [false, false, words[1]]), '(bs)').deepUnpack();
        if (!done)
            throw new Error('the shell took no picture');
        return;
    }
    case 'inhibit':
        [inhibitor] = call('org.gnome.SessionManager', '/org/gnome/SessionManager', 'org.gnome.SessionManager',
            'Inhibit', new GLib.Variant('(susu)', ['org.example.Player', 0, 'Playing a video', InhibitIdle]),
            '(u)').deepUnpack();
        return;
    case 'uninhibit':
        if (inhibitor !== null) {
            call('org.gnome.SessionManager', '/org/gnome/SessionManager', 'org.gnome.SessionManager', 'Uninhibit',
                new GLib.Variant('(u)', [inhibitor]), null);
        }
        inhibitor = null;
        return;
    case 'plug':
        plug(Number(words[1]), Number(words[2]));
        return;
    case 'unplug':
        unplug();
        return;
    default:
        throw new Error(`unknown request ${words[0]}`);
    }
}

const input = new Gio.DataInputStream({ base_stream: new Gio.UnixInputStream({ fd: 0 }) });
const output = new Gio.DataOutputStream({ base_stream: new Gio.UnixOutputStream({ fd: 1 }) });
for (;;) {
    const [line] = input.read_line_utf8(null);
    if (line === null)
        break;
    let answer = 'ok';
    try {
        handle(line.trim().split(/\s+/));
    } catch (e) {
        answer = `error: ${e.message}`;
    }
    output.put_string(`${answer}\n`, null);
    output.flush(null);
}
