#!/bin/sh
# Runs every libFuzzer target of a fuzz build for a number of seconds each.
set -e
dir=$1; seconds=${2:-60}
found=0
for f in $(find "$dir" -type f -name '*_fuzz' -perm -u+x | sort); do
  found=1
  name=$(basename "$f")
  corpus="$dir/corpus/$name"; mkdir -p "$corpus"
  echo "== $name ($seconds s) =="
  "$f" -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 | grep -E 'stat::number_of_executed_units|ERROR|SUMMARY|Done' || true
done
[ $found -eq 1 ] || echo "no fuzz targets built"
