// The preferences of GNOME Shell 43 and 44; what the page holds is a module, loaded with import().
/* exported init, fillPreferencesWindow */
const { Adw } = imports.gi;
const ExtensionUtils = imports.misc.extensionUtils;

function init() {
}

function fillPreferencesWindow(window) {
    // Asked for at once: the page is there before its module loads.
    const page = new Adw.PreferencesPage();
    window.add(page);
    const settings = ExtensionUtils.getSettings();
    const uri = ExtensionUtils.getCurrentExtension().dir.get_child('prefsPage.js').get_uri();
    import(uri).then(module => module.fillPage(page, settings)).catch(e => logError(e, 'Vortisk'));
}
