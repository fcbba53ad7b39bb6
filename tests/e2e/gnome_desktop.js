// The tests' hands and eyes on GNOME Shell, as a user's own tools have them: keys and
// pointer moves through Mutter's remote desktop, pictures of the screen as
// gnome-screenshot takes them (the shell answers the owner of its name). Reads one request
// a line on standard input and answers each with "ok" or "error: ...":
//   key CODE          a key (evdev code) pressed and released
//   move DX DY        the pointer moved by so many pixels
//   shot PATH         the whole screen into a PNG file
//   inhibit           the session's idle inhibited, as a video player inhibits it
//   uninhibit         that inhibitor gone again, if there is one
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
