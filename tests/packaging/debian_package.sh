#!/usr/bin/env bash
# Builds the .deb with `cpack -G DEB` and checks it without touching the machine: its name,
# control fields and contents through dpkg-deb, the unpacked program, desktop entry and manual
# page, and lintian's verdict when lintian is installed.
#
# Only with SLUICEMON_TEST_INSTALL=1 (and root) does it also install the package with apt, run
# the installed program and remove it again, leaving every package state as it found it; it
# then waits for dpkg's lock (up to DPKG_LOCK_TIMEOUT seconds, 300 by default) rather than
# failing while another dpkg or apt runs.
set -euo pipefail

work=$(mktemp -d)
installed=0
lock_timeout=${DPKG_LOCK_TIMEOUT:-300}
apt() { apt-get -o DPkg::Lock::Timeout="$lock_timeout" "$@"; }
cleanup() {
  if [ "$installed" -eq 1 ]; then apt remove -y -qq sluicemon >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$work" && cpack -G DEB --config "$BUILD_DIR/CPackConfig.cmake" -B "$work/out" >cpack.log) ||
  { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/sluicemon_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "cpack wrote no single .deb"; ls "$work/out"; exit 1; }
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "sluicemon_1.0.0_$arch.deb" ] || { echo "package named $(basename "$deb")"; exit 1; }

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
expect_field() {
  [ "$(field "$1")" = "$2" ] || { echo "$1: '$(field "$1")', expected '$2'"; exit 1; }
}
expect_field Package sluicemon
expect_field Version 1.0.0
expect_field Architecture "$arch"
expect_field Section net
expect_field Priority optional
expect_field Recommends "iproute2, xfonts-base"
field Depends | tr ',' '\n' | grep -q '^ *libx11-6' || { echo "Depends: $(field Depends)"; exit 1; }
field Depends | tr ',' '\n' | grep -q '^ *libmnl0' || { echo "Depends: $(field Depends)"; exit 1; }
[ "$(field Suggests)" = "prometheus-node-exporter, prometheus" ] || { echo "Suggests: $(field Suggests)"; exit 1; }
[ -n "$(field Maintainer)" ] || { echo "no Maintainer"; exit 1; }
[ "$(field Installed-Size)" -gt 0 ] 2>/dev/null || { echo "Installed-Size: $(field Installed-Size)"; exit 1; }
field Description | head -n 1 | grep -qx 'X11 monitor of network receive and transmit queue drops' ||
  { echo "Description: $(field Description | head -n 1)"; exit 1; }

# Contents: every file a user gets, and the program executable by everyone.
listing=$(dpkg-deb -c "$deb")
contents=$(awk '{ print $6 }' <<<"$listing")
for f in ./usr/bin/sluicemon ./usr/share/man/man1/sluicemon.1.gz \
  ./usr/share/applications/sluicemon.desktop ./usr/share/icons/hicolor/48x48/apps/sluicemon.png \
  ./usr/share/icons/hicolor/scalable/apps/sluicemon.svg ./usr/share/doc/sluicemon/README.md \
  ./usr/share/sluicemon/sluicemon.rules.yml ./usr/share/sluicemon/sluicemon.json \
  ./usr/share/doc/sluicemon/runbook.md; do
  grep -qx -F -e "$f" <<<"$contents" || { echo "the package lacks $f"; exit 1; }
done
awk '$6 == "./usr/bin/sluicemon" { print $1 }' <<<"$listing" | grep -qx -- '-rwxr-xr-x' ||
  { echo "usr/bin/sluicemon: $(grep './usr/bin/sluicemon' <<<"$listing")"; exit 1; }
# Nothing outside /usr.
if grep -v -e '^\./$' -e '^\./usr/' -e '^\./usr$' <<<"$contents"; then
  echo "the package installs outside /usr"
  exit 1
fi

# Unpacked where nothing else looks: the program, the entry and the page as installed.
dpkg-deb -x "$deb" "$work/root"
[ "$("$work/root/usr/bin/sluicemon" --version)" = "sluicemon 1.0.0" ]
said=$(desktop-file-validate "$work/root/usr/share/applications/sluicemon.desktop" 2>&1) ||
  { echo "$said"; exit 1; }
[ -z "$said" ] || { echo "desktop-file-validate: $said"; exit 1; }
cmp <(gzip -dc "$work/root/usr/share/man/man1/sluicemon.1.gz") "$SOURCE_DIR/docs/sluicemon.1"

# lintian, when installed: no error beyond the ones this package knowingly carries (it has no
# copyright file or changelog yet, and its contact address is a placeholder).
if command -v lintian >/dev/null; then
  lintian --allow-root "$deb" >"$work/lintian.log" 2>&1 || true
  known='no-copyright-file|no-changelog|bogus-mail-host'
  if grep '^E: ' "$work/lintian.log" | grep -v -E ": ($known)( |$)"; then
    echo "lintian reports errors:"
    cat "$work/lintian.log"
    exit 1
  fi
  lintian_note="lintian: $(grep -c '^E: ' "$work/lintian.log" || true) known errors,"
  lintian_note+=" $(grep -c '^W: ' "$work/lintian.log" || true) warnings"
else
  lintian_note="lintian not installed"
fi

if [ "${SLUICEMON_TEST_INSTALL:-0}" != 1 ]; then
  echo "debian package: ok ($(basename "$deb"), Depends: $(field Depends); $lintian_note;" \
    "not installed: set SLUICEMON_TEST_INSTALL=1 to install and remove it)"
  exit 0
fi

# The real install, asked for explicitly.
if [ "$(id -u)" -ne 0 ]; then
  echo "SLUICEMON_TEST_INSTALL=1: installing a package needs root"
  exit 1
fi
if dpkg-query -W -f='${db:Status-Abbrev}' sluicemon 2>/dev/null | grep -q '^i'; then
  echo "sluicemon is already installed on this machine; this test would remove it"
  exit 1
fi
states() { dpkg-query -W -f='${binary:Package} ${Version} ${db:Status-Abbrev}\n' | sort; }
states >"$work/before"

export DEBIAN_FRONTEND=noninteractive
installed=1
apt install -y -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
dpkg-query -W -f='${db:Status-Abbrev}' sluicemon | grep -q '^ii' || { echo "not installed"; exit 1; }
[ "$(/usr/bin/sluicemon --version)" = "sluicemon 1.0.0" ]
[ "$(man -w sluicemon)" = /usr/share/man/man1/sluicemon.1.gz ]

apt remove -y -qq sluicemon >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
installed=0
[ ! -e /usr/bin/sluicemon ] || { echo "/usr/bin/sluicemon is still there"; exit 1; }
[ ! -e /usr/share/applications/sluicemon.desktop ] || { echo "the desktop entry is still there"; exit 1; }

states >"$work/after"
if ! diff -u "$work/before" "$work/after"; then
  echo "package states differ after install and remove"
  exit 1
fi
echo "debian package: ok, installed and removed ($(basename "$deb"), Depends: $(field Depends); $lintian_note)"
