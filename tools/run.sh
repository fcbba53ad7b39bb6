#!/usr/bin/env bash
# Builds the program and runs it with the arguments given: tools/run.sh /s
# Without a display it runs on a virtual one (Xvfb), saves a screenshot a second,
# and ends a saver run after VORTISK_SECONDS (default 20) with a key press.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
"$here/tools/setup.sh" "$build"
program=$build/app/vortisk

if [ -n "${DISPLAY:-}" ]; then
    exec "$program" "$@"
fi

seconds=${VORTISK_SECONDS:-20}
shots=${VORTISK_SCREENSHOTS:-$here/screenshots}
mkdir -p "$shots"
echo "No display is set: running on a virtual display (Xvfb, 1024x768)."
echo "A screenshot a second goes to $shots; the run ends after $seconds s."
echo "To run on your own screen instead, set DISPLAY (e.g. DISPLAY=:0 $0 $*)."

Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp -dpi 96 4>"$shots/.display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -s "$shots/.display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$shots/.display")"
rm -f "$shots/.display"

"$program" "$@" &
pid=$!
for ((second = 1; second <= seconds; second++)); do
    sleep 1
    kill -0 $pid 2>/dev/null || break
    import -window root "$(printf '%s/shot-%03d.png' "$shots" "$second")" 2>/dev/null || true
done
if kill -0 $pid 2>/dev/null; then
    # As a user would: a key press ends a saver run; the dialog gets its close command.
    if [ "${1:-}" = "/s" ]; then
        xdotool key space
    else
        xdotool key alt+x
    fi
    sleep 1
    kill $pid 2>/dev/null || true
fi
wait $pid
status=$?
echo "The program ended with status $status; screenshots are in $shots."
exit $status
