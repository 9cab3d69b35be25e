#!/bin/sh
# Runs every libFuzzer target a fuzz build lists (BUILD/fuzzers.txt) at once,
# one process each, for MINUTES minutes, at the given niceness, each with its
# own corpus (BUILD/corpus/<target>, kept between runs, never committed), its
# committed seeds, dictionary and options. Then prints one table row per
# target and exits non-zero when any target found something (its inputs are
# in BUILD/findings/<target>/).
#
#   scripts/run-fuzzers.sh BUILD [MINUTES] [NICENESS]
set -u
build=${1:?usage: run-fuzzers.sh BUILD [MINUTES] [NICENESS]}
minutes=${2:-1}
niceness=${3:-0}
list="$build/fuzzers.txt"
[ -f "$list" ] || { echo "run-fuzzers.sh: no fuzz targets built ($list missing)" >&2; exit 1; }
case $minutes in ''|*[!0-9.]*) echo "run-fuzzers.sh: MINUTES must be a number, not '$minutes'" >&2; exit 1;; esac
seconds=$(awk -v m="$minutes" 'BEGIN { s = int(m * 60 + 0.5); print (s < 1 ? 1 : s) }')
logs="$build/fuzz-logs"
mkdir -p "$logs"
tab=$(printf '\t')

names=""
while IFS="$tab" read -r name binary seeds dictionary options; do
  [ -n "$name" ] || continue
  [ -x "$binary" ] || { echo "run-fuzzers.sh: $binary not built" >&2; exit 1; }
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  set -- -max_total_time="$seconds" -print_final_stats=1 -timeout=25 -artifact_prefix="$findings/"
  [ "$dictionary" = - ] || set -- "$@" -dict="$dictionary"
  if [ "$options" != - ]; then
    while read -r option; do
      case $option in -*) set -- "$@" "$option";; esac
    done < "$options"
  fi
  set -- "$@" "$corpus"
  if [ "$seeds" != - ]; then
    rest=$seeds
    while [ -n "$rest" ]; do
      folder=${rest%%:*}
      [ ! -d "$folder" ] || set -- "$@" "$folder"
      case $rest in *:*) rest=${rest#*:};; *) rest="";; esac
    done
  fi
  nice -n "$niceness" "$binary" "$@" > "$logs/$name.log" 2>&1 &
  names="$names $name"
done < "$list"
echo "fuzzing$names for $seconds s each (niceness $niceness); logs in $logs" >&2
wait

status=0
printf '| %-22s | %13s | %8s | %8s | %8s | %8s |\n' target executions exec/s coverage features findings
printf '|%s|%s|%s|%s|%s|%s|\n' ------------------------ --------------- ---------- ---------- ---------- ----------
for name in $names; do
  log="$logs/$name.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  coverage=$(sed -n 's/.* cov: \([0-9]*\) .*/\1/p' "$log" | tail -n 1)
  features=$(sed -n 's/.* ft: \([0-9]*\) .*/\1/p' "$log" | tail -n 1)
  found=$(find "$build/findings/$name" -type f | wc -l)
  [ "$found" -eq 0 ] || status=1
  if [ -z "$runs" ]; then
    status=1
    echo "run-fuzzers.sh: $name did not finish; the end of $log:" >&2
    tail -n 20 "$log" >&2
  fi
  printf '| %-22s | %13s | %8s | %8s | %8s | %8s |\n' "$name" "${runs:-?}" "${rate:-?}" "${coverage:-?}" \
    "${features:-?}" "$found"
done
exit $status
