// The preferences of GNOME Shell 45 and later.
import { ExtensionPreferences } from 'resource:///org/gnome/Shell/Extensions/js/extensions/prefs.js';

import { fillWindow } from './prefsPage.js';

export default class VortiskPreferences extends ExtensionPreferences {
    fillPreferencesWindow(window) {
        fillWindow(window, this.getSettings());
    }
}
