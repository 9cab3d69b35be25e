#!/bin/sh
# The release archive as a player gets it: packed twice (another time zone,
# umask and moment) it is the same bytes; its entries carry the one fixed
# time and no extra fields; unpacked, it is the root of a memory stick with
# exactly the expected files, whose checksums hold, whose modules carry the
# version and equal the files packed, whose README.txt names the version and
# holds README.md's compatibility table; and the demo's session plays from
# its seplugins folder on the console model.
#
# usage: release_test.sh SOURCE_DIR MODULES_DIR WORK_DIR DEMO PRX_CHECK
set -eu
source=$1
modules=$2
work=$3
demo=$4
prx_check=$5

fail() {
  echo "FAIL: $1" >&2
  exit 1
}

version=$(head -n 1 "$source/VERSION")
name=ambervale-$version
rm -rf "$work"
mkdir -p "$work"

# 1700000001 s: 14 November 2023, 22:13:21 UTC, an odd second that a zip
# cannot hold; the entries carry the even second before it.
SOURCE_DATE_EPOCH=1700000001 "$source/scripts/make-release.sh" "$modules" "$work/first" >/dev/null
sleep 1
(umask 077 && TZ=Pacific/Kiritimati SOURCE_DATE_EPOCH=1700000001 \
  "$source/scripts/make-release.sh" "$modules" "$work/second" >/dev/null)
zip=$work/first/$name.zip
cmp "$zip" "$work/second/$name.zip" || fail "two packings of the same files differ"

times=$(zipinfo -T "$zip" | awk '$1 ~ /^-/ { print $7 }' | sort -u)
[ "$times" = "20231114.221320" ] || fail "entry times are '$times', not 20231114.221320 alone"
extras=$(zipinfo -v "$zip" | grep 'length of extra field' | grep -vc ' 0 bytes$' || true)
[ "$extras" = 0 ] || fail "$extras entries carry extra fields"

stick=$work/stick
mkdir -p "$stick"
unzip -q "$zip" -d "$stick"
expected="CHANGELOG.md
LICENSE
README.txt
SHA256SUMS
seplugins/ambervale.prx
seplugins/ambervale_umdid.prx
seplugins/velmora_glint_mod.ini
seplugins/velmora_glint_mod.prx"
found=$(cd "$stick" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$found" = "$expected" ] || fail "the archive holds:
$found"
(cd "$stick" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold"

module_version=$(echo "$version" | cut -d . -f 1-2)
for file in velmora_glint_mod.prx ambervale_umdid.prx ambervale.prx velmora_glint_mod.ini; do
  packed=$modules/$file
  [ -f "$packed" ] || packed=$modules/${file%.*}/$file
  cmp "$stick/seplugins/$file" "$packed" || fail "seplugins/$file is not the file packed"
done
for file in velmora_glint_mod.prx ambervale_umdid.prx ambervale.prx; do
  "$prx_check" "$stick/seplugins/$file" | grep -q "^module [A-Za-z]*: attribute 0x1007, version $module_version," ||
    fail "seplugins/$file does not carry version $module_version in its module info"
done

grep -q "^Ambervale and Velmora Glint $version: " "$stick/README.txt" || fail "README.txt does not name $version"
table() { sed -n '/^<!-- compatibility table/,/^<!-- end of compatibility table/p' "$1"; }
[ -n "$(table "$source/README.md")" ] || fail "README.md has no compatibility table"
[ "$(table "$stick/README.txt")" = "$(table "$source/README.md")" ] ||
  fail "README.txt's compatibility table is not README.md's"
for line in "ms0:/seplugins/velmora_glint_mod.prx 1" "ef0:/seplugins/velmora_glint_mod.prx 1" \
  "game, ms0:/SEPLUGINS/velmora_glint_mod.prx, on" "game, ef0:/SEPLUGINS/velmora_glint_mod.prx, on"; do
  grep -qF "$line" "$stick/README.txt" || fail "README.txt lacks the install line '$line'"
done

"$demo" --modules "$stick/seplugins" "$work/demo" >"$work/demo.log" 2>&1 || {
  cat "$work/demo.log"
  fail "the demo does not play from the unpacked archive"
}
echo "$name.zip: reproducible, $(wc -c <"$zip") bytes; the demo plays from it"
