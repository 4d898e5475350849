#!/usr/bin/env bash
# Makes the pictures of the help (help/images/*.png) from the real program:
# it starts the built program on a private X desktop (its own Xvfb display
# and openbox, through tests/desktop/run-with-xvfb.sh) with a throwaway home
# and a new database, fills the database with a few copies made with xclip
# from a terminal, and saves the main window, the area capture form, the
# spelling dialog, the help window and the four pages of Options.
#
#   scripts/help-screenshots.sh [BUILD_DIR]     (default: build)
#
# Needs the built program (ninja -C build vellumbox), xdotool, xclip, xterm
# and ImageMagick's import.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
PROGRAM="$BUILD/app/vellumbox"
OUT="$ROOT/help/images"

if [ -z "${VB_HELP_SHOTS_ON_DESKTOP:-}" ]; then
    if [ ! -x "$PROGRAM" ]; then
        echo "help-screenshots: $PROGRAM is missing (ninja -C build vellumbox)" >&2
        exit 1
    fi
    for tool in xdotool xclip xterm import; do
        if ! command -v "$tool" >/dev/null; then
            echo "help-screenshots: $tool is not installed" >&2
            exit 1
        fi
    done
    export VB_HELP_SHOTS_ON_DESKTOP=1 VB_XVFB_SCREEN=1280x800x24
    exec "$ROOT/tests/desktop/run-with-xvfb.sh" "$0" "$BUILD"
fi

# From here on: a private desktop and home (run-with-xvfb.sh made them).
mkdir -p "$OUT"
program_pid=""
terminal_pid=""
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$terminal_pid" ] && kill "$terminal_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

# Waits until a visible window's title matches; prints its id.
wait_window() {
    local pattern="$1" id=""
    for _ in $(seq 1 200); do
        id="$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 || true)"
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "help-screenshots: no window '$pattern'" >&2
    return 1
}

activate() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    sleep 0.3
}

keys() {
    xdotool key --clearmodifiers "$@"
    sleep 0.4
}

# Saves a window's picture (its inside, without the window manager's frame).
shoot() {
    local window="$1" name="$2"
    sleep 0.8
    import -window "$window" -define png:exclude-chunks=date,time "$OUT/$name.png"
    echo "help-screenshots: $name.png"
}

# A terminal to copy from: the clips name it as their source window.
notes="$HOME/notes.txt"
cat > "$notes" <<'TEXT'
Release checklist
  - tag the build
  - write the release notes
  - send the announcement
TEXT
xterm -geometry 90x20+60+420 -title "Release notes - Terminal" -e sh -c "cat '$notes'; sleep 3600" &
terminal_pid=$!
terminal="$(wait_window '^Release notes - Terminal$')"

"$PROGRAM" &
program_pid=$!
main="$(wait_window '^Vellumbox$')"
# Start-up done: the welcome clip is listed.
sleep 2

activate "$terminal"
copy_text() {
    printf '%s' "$1" | xclip -selection clipboard -t UTF8_STRING
    sleep 1
}
copy_text "https://example.org/vellumbox/release-notes"
copy_text "Meeting moved to Thursday 10:00, room 4.12. Please bring the printed agenda."
copy_text "git log --oneline --since=yesterday | wc -l"
if [ -f "$ROOT/tests/fixtures/images/lo-draw-shape.png" ]; then
    xclip -selection clipboard -t image/png -i "$ROOT/tests/fixtures/images/lo-draw-shape.png"
    sleep 1.5
fi
# Last, so it is the clip shown: a text with misspelt words for the
# spelling dialog.
copy_text "Plese check the recieved documnets before Friday and send them back to the ofice."

# The main window, at a size that reads well, with the newest clip shown.
xdotool windowsize "$main" 860 600 windowmove "$main" 20 20
activate "$main"
shoot "$main" main-window

# Options, page by page (Tools > Options ..., Ctrl+Tab to the next page).
keys alt+t o
options="$(wait_window '^Options$')"
activate "$options"
for page in general appearance internet advanced; do
    shoot "$options" "options-$page"
    keys ctrl+Tab
done
keys Escape

# The spelling dialog over the misspelt clip: Tools, Up once to wrap to the
# last entry ("&Options ..."), then up to "&Spell Check Clip".
activate "$main"
keys alt+t
keys Up
for _ in $(seq 1 9); do
    xdotool key Up
    sleep 0.1
done
keys Return
if spelling="$(wait_window '^Spell Check$')"; then
    shoot "$spelling" spell-check
    activate "$spelling"
    keys Escape
fi

# The help window at its contents.
activate "$main"
keys alt+h c
help="$(wait_window '^Vellumbox Help - ')"
xdotool windowsize "$help" 900 620
sleep 0.5
shoot "$help" help-window
xdotool windowminimize "$help" || true

# The area capture form with a rectangle being dragged over the terminal.
activate "$main"
keys ctrl+shift+F12
area="$(wait_window '^Vellumbox Capture Area$')"
xdotool mousemove 80 440 mousedown 1 mousemove 300 480 mousemove 420 520
sleep 0.6
import -window root -crop 640x300+0+360 +repage -define png:exclude-chunks=date,time \
    "$OUT/capture-area.png"
echo "help-screenshots: capture-area.png"
xdotool mouseup 1
unset area

echo "help-screenshots: done, pictures in $OUT"
