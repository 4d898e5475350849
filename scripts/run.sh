#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vellumbox.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/setup.sh"
APP="$ROOT/build/app/vellumbox"
if [ ! -x "$APP" ]; then
    echo "run: the desktop program is not part of this build yet (only the libraries, tests and benchmarks are)." >&2
    exit 1
fi
exec "$APP" "$@"
