#!/bin/sh
# Packs the release a player downloads: OUTPUT_DIR/ambervale-<version>.zip,
# laid out as the root of a memory stick (seplugins/ with the four files the
# player copies, README.txt, LICENSE, CHANGELOG.md, SHA256SUMS), beside the
# same tree unpacked in OUTPUT_DIR/ambervale-<version>/.
#
# The zip is the same bytes whenever it is made from the same files: every
# entry carries one fixed time (SOURCE_DATE_EPOCH, else the time of the commit
# checked out, else 1 January 2000), fixed permissions and no extra fields, in
# a fixed order, and nothing of the local time zone or umask gets in.
#
# usage: make-release.sh MODULES_DIR OUTPUT_DIR
#   MODULES_DIR holds the four files side by side (dist/) or each module in a
#   folder of its name (the host build's copies).
set -eu
if [ $# -ne 2 ]; then
  echo "usage: make-release.sh MODULES_DIR OUTPUT_DIR" >&2
  exit 2
fi
modules=$1
output=$2
root=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "make-release: $1" >&2
  exit 1
}

version=$(head -n 1 "$root/VERSION")
echo "$version" | grep -Eq '^[0-9]+\.[0-9]+\.[0-9]+$' || fail "VERSION holds '$version', not MAJOR.MINOR.PATCH"
name=ambervale-$version
# The files a player copies into the plug-in folder, in the zip's order.
plugins="velmora_glint_mod.prx ambervale_umdid.prx ambervale.prx velmora_glint_mod.ini"

shipped() {
  if [ -f "$modules/$1" ]; then
    echo "$modules/$1"
  elif [ -f "$modules/${1%.*}/$1" ]; then
    echo "$modules/${1%.*}/$1"
  else
    fail "$1 is not in $modules (run make console)"
  fi
}

if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  epoch=$SOURCE_DATE_EPOCH
elif epoch=$(git -C "$root" log -1 --format=%ct 2>/dev/null) && [ -n "$epoch" ]; then
  :
else
  epoch=946684800
fi
echo "$epoch" | grep -Eq '^[0-9]+$' || fail "SOURCE_DATE_EPOCH '$epoch' is not a count of seconds"
# A zip's times have two-second steps and start in 1980.
[ "$epoch" -ge 315532800 ] || epoch=315532800
epoch=$((epoch - epoch % 2))

stage=$output/$name
zip=$output/$name.zip
rm -rf "$stage" "$zip"
mkdir -p "$stage/seplugins"
for file in $plugins; do
  cp "$(shipped "$file")" "$stage/seplugins/$file"
done
cp "$root/LICENSE" "$stage/LICENSE"
cp "$root/CHANGELOG.md" "$stage/CHANGELOG.md"

# README.txt: the release's own first lines, then the player's part of
# README.md (from "## Playing on a PSP" to the next "## " heading).
{
  sed "s/@VERSION@/$version/g" "$root/release/README-head.txt"
  awk '/^## Playing on a PSP$/ { on = 1 } on && /^## / && !/^## Playing on a PSP$/ { exit } on { print }' \
    "$root/README.md"
} >"$stage/README.txt"
grep -q '^## Playing on a PSP$' "$stage/README.txt" || fail "README.md has no section '## Playing on a PSP'"

entries="README.txt LICENSE CHANGELOG.md"
for file in $plugins; do entries="$entries seplugins/$file"; done
(cd "$stage" && sha256sum $entries >SHA256SUMS)
entries="$entries SHA256SUMS"

find "$stage" -type d -exec chmod 755 {} +
find "$stage" -type f -exec chmod 644 {} +
find "$stage" -exec touch -h -d "@$epoch" {} +
# -X: no extra fields (owner, times to the second); -D: no folder entries,
# unzip makes seplugins/ from the file names. The time zone is UTC so the
# local time a zip stores is the same everywhere.
(cd "$stage" && TZ=UTC LC_ALL=C zip -X -D -q -9 "../$name.zip" $entries)

size=$(wc -c <"$zip")
sum=$(sha256sum "$zip" | cut -d ' ' -f 1)
echo "$zip: $size bytes, sha256 $sum"
