#!/usr/bin/env bash
# The one test command: installs what is missing, builds, and runs every
# test, first in the ordinary build (warnings are errors), then again in an
# AddressSanitizer + UndefinedBehaviorSanitizer build. Fuzz corpora run as
# tests in both.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"
start=$(date +%s)

# Qt wants a private runtime directory; tests get their own.
export XDG_RUNTIME_DIR="$(mktemp -d /tmp/vellumbox-test-runtime.XXXXXX)"
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

echo "== build (warnings are errors)"
BUILD_DIR="$ROOT/build" CMAKE_ARGS="-DVB_WERROR=ON" "$ROOT/scripts/setup.sh"
echo "== formatting (clang-format, as .clang-format says)"
"$ROOT/scripts/check-format.sh"
echo "== tests"
ctest --test-dir "$ROOT/build" --output-on-failure -j "$JOBS"
echo "== package (packed from that build, installed, run, removed)"
package_start=$(date +%s)
"$ROOT/tests/package/install-test.sh" "$ROOT/build"
echo "== package step took $(( $(date +%s) - package_start )) s"

echo "== sanitizer build (ASan + UBSan)"
cmake -S "$ROOT" -B "$ROOT/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVB_WERROR=ON -DVB_SANITIZE=ON -DVB_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
cmake --build "$ROOT/build-asan"
echo "== tests under sanitizers"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$ROOT/build-asan" --output-on-failure -j "$JOBS"

echo "== all tests passed in $(( $(date +%s) - start )) s"
