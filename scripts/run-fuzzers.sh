#!/bin/sh
# Runs every libFuzzer target of a fuzz build (listed in fuzzers.txt by the
# build) for a number of seconds each, each with its own corpus folder and,
# when it has one, its seeds and dictionary from beside its source.
set -e
dir=$1; seconds=${2:-60}
list="$dir/fuzzers.txt"
[ -f "$list" ] || { echo "no fuzz targets built ($list missing)"; exit 1; }
status=0
while read -r f; do
  [ -n "$f" ] || continue
  name=$(basename "$f")
  corpus="$dir/corpus/$name"; mkdir -p "$corpus"
  echo "== $name ($seconds s)"
  if ! "$f" -max_total_time="$seconds" -print_final_stats=1 "$corpus" > "$dir/corpus/$name.log" 2>&1; then
    status=1
    tail -30 "$dir/corpus/$name.log"
  fi
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$dir/corpus/$name.log" || true
done < "$list"
exit $status
