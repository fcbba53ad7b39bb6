// The entry of GNOME Shell 43 and 44, which load extensions through imports; the logic is a
// module, which their gjs loads with import().
/* exported init, enable, disable */
const ExtensionUtils = imports.misc.extensionUtils;
const Main = imports.ui.main;

let holder = null;
let loading = null;

function init() {
}

function enable() {
    const settings = ExtensionUtils.getSettings();
    const uri = ExtensionUtils.getCurrentExtension().dir.get_child('holder.js').get_uri();
    const pending = import(uri).then(module => {
        // Disabled, or enabled again, while it loaded.
        if (loading !== pending)
            return;
        holder = new module.Holder({ Main }, settings);
        holder.enable();
    }).catch(e => logError(e, 'Vortisk'));
    loading = pending;
}

function disable() {
    loading = null;
    if (holder)
        holder.disable();
    holder = null;
}
