// The entry of GNOME Shell 45 and later, which loads extensions as modules.
import { Extension } from 'resource:///org/gnome/shell/extensions/extension.js';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';

import { Holder } from './holder.js';

export default class VortiskExtension extends Extension {
    enable() {
        this._holder = new Holder({ Main }, this.getSettings());
        this._holder.enable();
    }

    disable() {
        this._holder.disable();
        this._holder = null;
    }
}
