#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vellumbox.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh"
APP="$ROOT/build/app/vellumbox"
if [ -z "${DISPLAY:-}" ]; then
    echo "run: no X display (DISPLAY is not set); Vellumbox runs on an X11 desktop." >&2
    exit 1
fi
exec "$APP" "$@"
