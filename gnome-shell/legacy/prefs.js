// The preferences of GNOME Shell 43 and 44; the page is a module, loaded with import().
/* exported init, fillPreferencesWindow */
const ExtensionUtils = imports.misc.extensionUtils;

function init() {
}

function fillPreferencesWindow(window) {
    const settings = ExtensionUtils.getSettings();
    const uri = ExtensionUtils.getCurrentExtension().dir.get_child('prefsPage.js').get_uri();
    import(uri).then(module => module.fillWindow(window, settings)).catch(e => logError(e, 'Vortisk'));
}
