#!/usr/bin/env bash
# Run by install-test.sh on a private X desktop (run-with-xvfb.sh, which gives
# a fresh HOME and XDG folders): the installed program, started as a new user
# would, stores a text copied with xclip while another window is in front.
set -euo pipefail

database="$XDG_DATA_HOME/Vellumbox/vellumbox.db3"
text="copied for the installed program $$"
program_pid=""
terminal_pid=""
owner_pid=""
cleanup() {
    for pid in "$owner_pid" "$terminal_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    if [ -n "$program_pid" ]; then
        # The program closes in order on SIGTERM.
        kill -TERM "$program_pid" 2>/dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$program_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$program_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

wait_for() { # seconds, command...
    local tries=$(($1 * 10))
    shift
    for _ in $(seq 1 "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

/usr/bin/vellumbox >"$HOME/vellumbox.log" 2>&1 &
program_pid=$!
if ! wait_for 30 xdotool search --onlyvisible --name '^Vellumbox$'; then
    cat "$HOME/vellumbox.log" >&2
    echo "installed-capture: the installed program showed no main window" >&2
    exit 1
fi
[ -f "$database" ] || { echo "installed-capture: no database at $database" >&2; exit 1; }

# A window of another program in front, as when a user copies from it.
xterm -T "Install Source" -e sleep 120 &
terminal_pid=$!
wait_for 15 xdotool search --onlyvisible --name '^Install Source$' ||
    { echo "installed-capture: the source terminal did not appear" >&2; exit 1; }
window="$(xdotool search --onlyvisible --name '^Install Source$' | head -n1)"
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true

printf '%s' "$text" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
owner_pid=$!

stored() {
    python3 - "$database" "$text" <<'PY'
import sqlite3, sys
connection = sqlite3.connect(f"file:{sys.argv[1]}?mode=ro", uri=True)
rows = connection.execute("SELECT COUNT(*) FROM CLIPDATA WHERE Name = ? AND Type = 'Text'",
                          (sys.argv[2],)).fetchone()[0]
sys.exit(0 if rows == 1 else 1)
PY
}
if ! wait_for 20 stored; then
    cat "$HOME/vellumbox.log" >&2
    echo "installed-capture: the copy \"$text\" was not stored in $database" >&2
    exit 1
fi
echo "installed-capture: the installed program stored the copy"

# The e-mail module and libcurl are mapped only by a send, never by a start.
if grep -E 'vb_mail\.so|libcurl' "/proc/$program_pid/maps" >&2; then
    echo "installed-capture: the program mapped the e-mail module without a send" >&2
    exit 1
fi

# Start at login, chosen in Options as a user does (Tools > Options, the
# last entry; on the General page the seventh stop of the Tab key is "Run at
# Windows Start"), writes an autostart entry that starts the installed program.
main="$(xdotool search --onlyvisible --name '^Vellumbox$' | head -n1)"
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
xdotool key alt+t
sleep 0.5
xdotool key Up Return
wait_for 10 xdotool search --onlyvisible --name '^Options$' ||
    { echo "installed-capture: Tools > Options opened no Options window" >&2; exit 1; }
sleep 0.5
for _ in 1 2 3 4 5 6 7; do xdotool key Tab; done
xdotool key space Return
autostart="$XDG_CONFIG_HOME/autostart/vellumbox.desktop"
if ! wait_for 10 test -f "$autostart"; then
    echo "installed-capture: no autostart entry at $autostart (did the Tab order of Options change?)" >&2
    exit 1
fi
if ! grep -qx 'Exec=/usr/bin/vellumbox' "$autostart"; then
    echo "installed-capture: the autostart entry does not start /usr/bin/vellumbox:" >&2
    cat "$autostart" >&2
    exit 1
fi
desktop-file-validate "$autostart"
echo "installed-capture: Options wrote $autostart starting /usr/bin/vellumbox"

# The web tab's engine module is loaded from the installed library folder,
# not from a build tree: showing the tab (a click on it, where the window's
# first-start layout puts it) loads it.
options_closed() { ! xdotool search --onlyvisible --name '^Options$'; }
wait_for 10 options_closed || { echo "installed-capture: Options did not close" >&2; exit 1; }
main="$(xdotool search --onlyvisible --name '^Vellumbox$' | head -n1)"
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
# (xwininfo's absolute position is the window's inside, without the frame.)
x="$(xwininfo -id "$main" | sed -n 's/.*Absolute upper-left X: *//p')"
y="$(xwininfo -id "$main" | sed -n 's/.*Absolute upper-left Y: *//p')"
xdotool mousemove --sync $((x + 358)) $((y + 216)) click 1
module_loaded() { grep -o '/[^ ]*vb_browser\.so' "/proc/$program_pid/maps" | head -n1 | grep -q .; }
if ! wait_for 15 module_loaded; then
    echo "installed-capture: showing the web tab loaded no browser module" >&2
    exit 1
fi
module="$(grep -o '/[^ ]*vb_browser\.so' "/proc/$program_pid/maps" | head -n1)"
case "$module" in
/usr/lib/*/vellumbox/modules/vb_browser.so | /usr/lib/vellumbox/modules/vb_browser.so)
    echo "installed-capture: the web tab loaded $module" ;;
*)
    echo "installed-capture: the browser module was loaded from $module" >&2
    exit 1 ;;
esac
