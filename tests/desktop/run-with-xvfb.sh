#!/usr/bin/env bash
# Runs one command on a private X desktop: its own Xvfb display, the openbox
# window manager, and its own HOME, XDG directories and runtime directory.
# A desktop that cannot be started fails the run; it is never skipped.
#
#   run-with-xvfb.sh COMMAND [ARGS...]
#
# VB_XVFB_SCREEN="2048x768x24" gives the display's screen another size.
# (Several screens joined by Xinerama cannot stand in for monitors side by
# side: this Xvfb puts every Xinerama screen at the same origin.)
set -euo pipefail

work="$(mktemp -d /tmp/vellumbox-desktop.XXXXXX)"
mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
xvfb_pid=""
wm_pid=""
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

for tool in Xvfb openbox xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "run-with-xvfb: $tool is not installed (scripts/setup.sh installs it)" >&2
        exit 1
    fi
done

# Xvfb picks a free display itself and writes its number to fd 3.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 "${VB_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "run-with-xvfb: Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "run-with-xvfb: Xvfb did not report a display" >&2
    exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' < "$work/display")"

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
# Wait until the window manager has announced itself on the root window.
for _ in $(seq 1 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        break
    fi
    sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "run-with-xvfb: openbox did not start:" >&2
    cat "$work/openbox.log" >&2
    exit 1
fi

status=0
"$@" || status=$?
exit "$status"
