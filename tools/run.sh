#!/usr/bin/env bash
# Builds the program and runs it with the arguments given: tools/run.sh /s
# Without a display it runs on a virtual one (Xvfb) and saves screenshots: a saver run
# gets one a second and ends after VORTISK_SECONDS (default 20) with a key press; the
# settings dialog (/c or no argument) is toured as a user would, one screenshot a view.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
printf -v command_line '%q ' "$0" "$@"
VORTISK_COMMAND_LINE=${command_line% } "$here/tools/setup.sh" "$build"
program=$build/app/vortisk

if [ -n "${DISPLAY:-}" ]; then
    exec "$program" "$@"
fi

seconds=${VORTISK_SECONDS:-20}
shots=${VORTISK_SCREENSHOTS:-$here/screenshots}
command_text="$*"
dialog=false
[ -n "$command_text" ] && [ "$command_text" != "/c" ] || dialog=true

mkdir -p "$shots"
# Only the screenshots of earlier runs go: the folder may be one the user keeps other files in.
rm -f "$shots"/shot-*.png
echo "No display is set: running on a virtual display (Xvfb, 1024x768)."
if $dialog; then
    echo "The settings dialog is toured as a user would: each access key in turn, a screenshot"
    echo "of each view into $shots, then E&xit."
else
    echo "A screenshot a second goes to $shots; the run ends after $seconds s."
fi
echo "To run on your own screen instead, set DISPLAY (e.g. DISPLAY=:0 $0${command_text:+ $command_text})."

Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp -dpi 96 4>"$shots/.display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$shots/.display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$shots/.display")"
rm -f "$shots/.display"
echo "The virtual display is $DISPLAY, the lowest display number that was free."

shot() {
    import -window root "$shots/$1.png" 2>/dev/null || true
}

running() {
    kill -0 "$pid" 2>/dev/null
}

# Gives the program five seconds to end after it was told to.
await_end() {
    for _ in $(seq 50); do running || return 0; sleep 0.1; done
}

if $dialog; then
    # The lists open in the program's folder: resources/ has pictures to show.
    (cd "$here/resources" && exec "$program" "$@") &
    pid=$!
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^Screen Saver Vortisk' >/dev/null 2>&1 && break
        running || break
        sleep 0.1
    done
    sleep 0.5
    shot shot-1-buttons
    view=2
    for step in alt+r:picture-lists alt+p:speed alt+s:extent alt+i:mode; do
        running || break
        xdotool key "${step%%:*}"
        sleep 1
        shot "shot-$view-${step#*:}"
        view=$((view + 1))
    done
    if running; then xdotool key alt+x; await_end; fi
else
    "$program" "$@" &
    pid=$!
    for ((second = 1; second <= seconds; second++)); do
        sleep 1
        running || break
        shot "$(printf 'shot-%03d' "$second")"
    done
    # As a user would: a key press ends a saver run.
    if running; then xdotool key space; await_end; fi
fi
kill $pid 2>/dev/null || true
status=0
wait $pid || status=$?
echo "The program ended with status $status; screenshots are in $shots."
exit $status
