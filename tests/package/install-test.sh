#!/usr/bin/env bash
# The installable package, end to end: packs the Debian package from an
# existing build directory (no rebuild), checks it and its desktop files with
# lintian, desktop-file-validate and appstreamcli, installs it with apt-get,
# loads the installed e-mail module as the program would (it must make a
# sender), starts the installed /usr/bin/vellumbox on a private X desktop, copies a
# text with xclip and finds it in the program's database, then removes the
# package again. Any failure fails the run.
#
#   tests/package/install-test.sh BUILD_DIR
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD_DIR="$(cd "${1:?usage: install-test.sh BUILD_DIR}" && pwd)"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

fail() {
    echo "install-test: $*" >&2
    exit 1
}

echo "-- packing"
out="$BUILD_DIR/package"
rm -rf "$out"
mkdir -p "$out"
(cd "$BUILD_DIR" && cpack -G DEB -B "$out" >"$out/cpack.log") || {
    cat "$out/cpack.log" >&2
    fail "cpack failed"
}
shopt -s nullglob
debs=("$out"/vellumbox_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] || fail "expected one vellumbox_<version>_amd64.deb in $out, found ${#debs[@]}"
deb="${debs[0]}"
echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"

echo "-- lintian"
# Errors fail the run; warnings are shown.
lintian --tag-display-limit 0 "$deb" | tee "$out/lintian.log" || true
if grep -q '^E:' "$out/lintian.log"; then
    fail "lintian reports errors"
fi

echo "-- desktop entry and metainfo"
contents="$out/contents"
dpkg-deb -x "$deb" "$contents"
desktop-file-validate "$contents/usr/share/applications/io.github.vellumbox.Vellumbox.desktop"
appstreamcli validate --no-net "$contents/usr/share/metainfo/io.github.vellumbox.Vellumbox.metainfo.xml"
for path in usr/bin/vellumbox usr/share/man/man1/vellumbox.1.gz \
    usr/share/icons/hicolor/scalable/apps/io.github.vellumbox.Vellumbox.svg \
    usr/share/icons/hicolor/256x256/apps/io.github.vellumbox.Vellumbox.png \
    usr/share/icons/hicolor/16x16/apps/io.github.vellumbox.Vellumbox.png \
    usr/share/vellumbox/help/contents.html usr/share/vellumbox/help/index.html \
    usr/share/vellumbox/splash40.jpg; do
    [ -e "$contents/$path" ] || fail "the package lacks /$path"
done
[ -n "$(find "$contents/usr/lib" -name vb_browser.so)" ] || fail "the package lacks the browser module"
mail_module="$(find "$contents/usr/lib" -name vb_mail.so)"
[ -n "$mail_module" ] || fail "the package lacks the e-mail module"
[ "$(dirname "$mail_module")" = "$(dirname "$(find "$contents/usr/lib" -name vb_browser.so)")" ] ||
    fail "the e-mail module is not installed beside the browser module"
! ldd "$contents/usr/bin/vellumbox" | grep -q libcurl || fail "the program itself links libcurl"

echo "-- install"
if dpkg-query -W -f='${Status}' vellumbox 2>/dev/null | grep -q 'install ok installed'; then
    fail "vellumbox is already installed here; remove it first (apt-get remove vellumbox)"
fi
removed=0
remove_package() {
    if [ "$removed" -eq 0 ]; then
        removed=1
        "${sudo[@]}" apt-get remove -y -qq vellumbox >/dev/null || true
    fi
}
trap remove_package EXIT
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "$deb" >"$out/apt-install.log" 2>&1 || {
    cat "$out/apt-install.log" >&2
    fail "apt-get install failed"
}
[ -x /usr/bin/vellumbox ] || fail "/usr/bin/vellumbox is not installed"
/usr/bin/vellumbox --version

echo "-- the installed e-mail module loads and makes a sender"
installed_mail="$(find /usr/lib -name vb_mail.so -path '*vellumbox/modules*')"
[ -n "$installed_mail" ] || fail "the e-mail module is not installed"
/usr/bin/python3 - "$installed_mail" <<'PYTHON' || fail "the installed e-mail module cannot be loaded"
import ctypes
import sys

module = ctypes.CDLL(sys.argv[1])
create = module.vb_create_smtp_sender
create.restype = ctypes.c_void_p
if not create():
    sys.exit("vb_create_smtp_sender made no sender")
print("install-test: %s loads and makes a sender" % sys.argv[1])
PYTHON

echo "-- the installed program captures a copy"
"$ROOT/tests/desktop/run-with-xvfb.sh" "$ROOT/tests/package/installed-capture.sh"

echo "-- remove"
remove_package
trap - EXIT
[ ! -e /usr/bin/vellumbox ] || fail "/usr/bin/vellumbox is still there after apt-get remove"
[ -z "$(find /usr/lib -name vb_browser.so -path '*vellumbox*')" ] || fail "the browser module is still installed"
[ -z "$(find /usr/lib -name vb_mail.so -path '*vellumbox*')" ] || fail "the e-mail module is still installed"
echo "install-test: passed"
