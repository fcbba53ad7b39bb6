// The preferences page, for every shell it supports: how long the session is idle before the
// saver starts, and the way to the saver's own settings.

import Adw from 'gi://Adw';
import Gio from 'gi://Gio';
import Gtk from 'gi://Gtk';

// The page is the entry's own: the shells ask for it at once, the module may come later.
export function fillPage(page, settings) {
    const minutes = new Gtk.SpinButton({
        adjustment: new Gtk.Adjustment({ lower: 1, upper: 1440, step_increment: 1, page_increment: 10 }),
        valign: Gtk.Align.CENTER,
    });
    minutes.set_value(Math.max(1, Math.round(settings.get_uint('idle-delay') / 60)));
    minutes.connect('value-changed', () => settings.set_uint('idle-delay', minutes.get_value_as_int() * 60));
    const idle = new Adw.ActionRow({ title: 'Start after', subtitle: 'minutes without input' });
    idle.add_suffix(minutes);
    idle.activatable_widget = minutes;

    const open = new Gtk.Button({ label: 'Settings…', valign: Gtk.Align.CENTER });
    open.connect('clicked', () => {
        try {
            Gio.Subprocess.new(['vortisk', '/c'], Gio.SubprocessFlags.NONE);
        } catch (e) {
            logError(e, 'Vortisk: the settings did not open');
        }
    });
    const saver = new Adw.ActionRow({ title: 'The picture, the speed and the colour' });
    saver.add_suffix(open);

    const group = new Adw.PreferencesGroup({ title: 'Vortisk' });
    group.add(idle);
    group.add(saver);
    page.add(group);
}
