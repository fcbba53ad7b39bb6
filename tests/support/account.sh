# Sourced by the shell tests that run something as another account. Under root that is the
# tests' unprivileged account (the end-to-end tests' own, made if missing), and what it runs
# of the checkout it gets as a copy in a folder of the test's own: the checkout may lie where
# only its owner reaches (root's home is 0700).
#   account_copy FOLDER PATH...   copies files or folders into FOLDER, open to every account
#   as_account COMMAND...         runs the command as the account (as the caller unless root)
vortisk_account=vortisk-e2e

account_copy() {
    local folder=$1
    shift
    mkdir -p "$folder"
    cp -R -- "$@" "$folder/"
    # Whatever the caller's umask: every account reads the copies and runs what ran before.
    chmod -R a+rX "$folder"
}

as_account() {
    if [ "$(id -u)" -ne 0 ]; then
        "$@"
        return
    fi
    # Another test may make it at the same moment: then it is there all the same.
    id -u "$vortisk_account" >/dev/null 2>&1 ||
        useradd --system --no-create-home --shell /usr/sbin/nologin "$vortisk_account" 2>/dev/null ||
        id -u "$vortisk_account" >/dev/null
    setpriv --reuid="$(id -u "$vortisk_account")" --regid="$(id -g "$vortisk_account")" --clear-groups -- "$@"
}
