#!/bin/sh
# The README's compatibility table from the firmware matrix test's own
# output: `readme-table.sh MATRIX_TEST README` puts it in place,
# `readme-table.sh --check MATRIX_TEST README` fails when the README differs.
set -eu
check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
if [ $# -ne 2 ]; then echo "usage: readme-table.sh [--check] MATRIX_TEST README" >&2; exit 2; fi
matrix=$1
readme=$2
begin='<!-- compatibility table: make readme-table -->'
end='<!-- end of compatibility table -->'
if ! grep -qxF "$begin" "$readme" || ! grep -qxF "$end" "$readme"; then
  echo "readme-table: $readme has no compatibility table markers" >&2; exit 1
fi
table=$(mktemp)
wanted=$(mktemp)
trap 'rm -f "$table" "$wanted"' EXIT
"$matrix" --table > "$table"
awk -v begin="$begin" -v end="$end" -v table="$table" '
  $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
  $0 == end { skip = 0 }
  !skip { print }' "$readme" > "$wanted"
if [ "$check" -eq 1 ]; then
  if ! cmp -s "$wanted" "$readme"; then
    echo "readme-table: the README's compatibility table differs from the matrix; run make readme-table" >&2
    diff "$readme" "$wanted" >&2 || true
    exit 1
  fi
else
  cat "$wanted" > "$readme"
fi
