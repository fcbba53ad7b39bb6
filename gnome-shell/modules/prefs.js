// The preferences of GNOME Shell 45 and later.
import Adw from 'gi://Adw';
import { ExtensionPreferences } from 'resource:///org/gnome/Shell/Extensions/js/extensions/prefs.js';

import { fillPage } from './prefsPage.js';

export default class VortiskPreferences extends ExtensionPreferences {
    fillPreferencesWindow(window) {
        const page = new Adw.PreferencesPage();
        window.add(page);
        fillPage(page, this.getSettings());
    }
}
