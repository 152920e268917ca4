#!/usr/bin/env bash
# `cmake --install` into a staging directory puts each file where Debian's tools look for it,
# and nothing else.
set -euo pipefail
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$BUILD_DIR" --prefix /usr >/dev/null
expected=(
  ./usr/bin/sluicemon
  ./usr/share/applications/sluicemon.desktop
  ./usr/share/doc/sluicemon/README.md
  ./usr/share/doc/sluicemon/runbook.md
  ./usr/share/icons/hicolor/48x48/apps/sluicemon.png
  ./usr/share/icons/hicolor/scalable/apps/sluicemon.svg
  ./usr/share/man/man1/sluicemon.1.gz
  ./usr/share/sluicemon/sluicemon.json
  ./usr/share/sluicemon/sluicemon.rules.yml
)
found=$(cd "$stage" && find . -type f | sort)
if [ "$found" != "$(printf '%s\n' "${expected[@]}")" ]; then
  echo "installed files differ from the expected set:"
  diff <(printf '%s\n' "${expected[@]}") <(echo "$found") || true
  exit 1
fi
root=$stage/usr

[ -x "$root/bin/sluicemon" ] || { echo "bin/sluicemon is not executable"; exit 1; }
version=$("$root/bin/sluicemon" --version)
[ "$version" = "sluicemon 1.0.0" ] || { echo "installed --version says '$version'"; exit 1; }

# The compressed page is the source page.
cmp <(gzip -dc "$root/share/man/man1/sluicemon.1.gz") "$SOURCE_DIR/docs/sluicemon.1"

# The desktop entry passes the freedesktop validator without a word (not even a hint, such
# as one for a second main category) and names what was installed.
desktop=$root/share/applications/sluicemon.desktop
said=$(desktop-file-validate "$desktop" 2>&1) || { echo "$said"; exit 1; }
[ -z "$said" ] || { echo "desktop-file-validate: $said"; exit 1; }
grep -qx 'Categories=System;Monitor;' "$desktop"
grep -qx 'Exec=sluicemon' "$desktop"
grep -qx 'Icon=sluicemon' "$desktop"
# the class the window gives itself, so that a task bar matches the two
grep -qx 'StartupWMClass=Sluicemon' "$desktop"
identify -format '%w %h\n' "$root/share/icons/hicolor/48x48/apps/sluicemon.png" | grep -qx '48 48'
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/sluicemon.svg"
# The rules are the repository's, and load as they are.
cmp "$root/share/sluicemon/sluicemon.rules.yml" "$SOURCE_DIR/monitoring/sluicemon.rules.yml"
promtool check rules "$root/share/sluicemon/sluicemon.rules.yml" >/dev/null
echo "staged install: ok"
