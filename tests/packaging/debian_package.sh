#!/usr/bin/env bash
# Builds the .deb with `cpack -G DEB`, checks its control fields and contents, then installs it
# with apt, runs the installed program and removes it again. The machine's package states
# must be the same afterwards as before.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  echo "installing a package needs root"
  exit 1
fi
if dpkg-query -W -f='${db:Status-Abbrev}' sluicemon 2>/dev/null | grep -q '^i'; then
  echo "sluicemon is already installed on this machine; this test would remove it"
  exit 1
fi

work=$(mktemp -d)
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then apt-get remove -y -qq sluicemon >/dev/null 2>&1 || true; fi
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

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = sluicemon ]
[ "$(field Version)" = 1.0.0 ]
field Depends | tr ',' '\n' | grep -q '^ *libx11-6' || { echo "Depends: $(field Depends)"; exit 1; }
[ "$(field Recommends)" = "iproute2, xfonts-base" ] || { echo "Recommends: $(field Recommends)"; exit 1; }
[ "$(field Suggests)" = "prometheus-node-exporter, prometheus" ] || { echo "Suggests: $(field Suggests)"; exit 1; }
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for f in ./usr/bin/sluicemon ./usr/share/man/man1/sluicemon.1.gz \
  ./usr/share/applications/sluicemon.desktop ./usr/share/icons/hicolor/48x48/apps/sluicemon.png \
  ./usr/share/icons/hicolor/scalable/apps/sluicemon.svg ./usr/share/sluicemon/sluicemon.rules.yml; do
  grep -qx -F -e "$f" <<<"$contents" || { echo "the package lacks $f"; exit 1; }
done

states() { dpkg-query -W -f='${binary:Package} ${Version} ${db:Status-Abbrev}\n' | sort; }
states >"$work/before"

export DEBIAN_FRONTEND=noninteractive
installed=1
apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
dpkg-query -W -f='${db:Status-Abbrev}' sluicemon | grep -q '^ii' || { echo "not installed"; exit 1; }
[ "$(/usr/bin/sluicemon --version)" = "sluicemon 1.0.0" ]
[ "$(man -w sluicemon)" = /usr/share/man/man1/sluicemon.1.gz ]

apt-get remove -y -qq sluicemon >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; exit 1; }
installed=0
[ ! -e /usr/bin/sluicemon ] || { echo "/usr/bin/sluicemon is still there"; exit 1; }
[ ! -e /usr/share/applications/sluicemon.desktop ] || { echo "the desktop entry is still there"; exit 1; }

states >"$work/after"
if ! diff -u "$work/before" "$work/after"; then
  echo "package states differ after install and remove"
  exit 1
fi
echo "debian package: ok ($(basename "$deb"), Depends: $(field Depends))"
