#!/bin/sh
# The long run of the load property (tests/property/moments_test.cpp): for
# every cell and every seed, one process that runs the cell's moments in
# AtManyMoments and in LaterBoot. Small processes keep each one's count of
# menu sessions low. Prints the figures (moments, passes, failures, time) and
# the output of every case that failed; the whole output stays in OUT_DIR.
#
# usage: soak-moments.sh TEST_BINARY OUT_DIR JOBS SEEDS MOMENTS_PER_SEED [FRAMES]
set -u
if [ $# -ne 5 ] && [ $# -ne 6 ]; then
  echo "usage: soak-moments.sh TEST_BINARY OUT_DIR JOBS SEEDS MOMENTS_PER_SEED [FRAMES]" >&2
  exit 2
fi
binary=$1
out=$2
jobs=$3
seeds=$4
per=$5
frames=${6:-8}
[ -x "$binary" ] || { echo "soak-moments: $binary is not built (make host)" >&2; exit 2; }
rm -rf "$out" && mkdir -p "$out"
start=$(date +%s)
"$binary" --gtest_list_tests | awk '/^[^ ]/ { suite = $1 } /^  / && suite ~ /AtManyMoments|LaterBoot/ { print suite $1 }' \
  > "$out/tests.txt"
seed=1
while [ "$seed" -le "$seeds" ]; do
  sed "s/\$/ $seed/" "$out/tests.txt"
  seed=$((seed + 1))
done > "$out/cases.txt"
# One case: a test (one cell, one kind of load) with one seed.
xargs -P "$jobs" -L 1 sh -c '
  name=$(echo "$1" | tr "/" "_")
  AMBERVALE_MOMENTS='"$per"' AMBERVALE_MOMENTS_FRAMES='"$frames"' AMBERVALE_MOMENTS_SEED=$2 "$0" --gtest_filter="$1" > "'"$out"'/$name.seed$2.log" 2>&1
  echo "$? $1 $2" >> "'"$out"'/status.txt"
' "$binary" < "$out/cases.txt"
seconds=$(($(date +%s) - start))
moments=$(cat "$out"/*.log | grep -c '^moment [0-9]* (.*): pressed in ')
passes=$(cat "$out"/*.log | grep '^moment [0-9]* (.*): pressed in ' | grep -c ': the frames are the same$')
failed=$(awk '$1 != 0' "$out/status.txt" | wc -l)
cases=$(wc -l < "$out/status.txt")
echo "soak: $moments moments ($frames frames each), $passes pass, $((moments - passes)) fail; $cases cases ($failed failed) in $seconds s (logs: $out)"
# Where the game's threads stood at the snapshots, and how often.
cat "$out"/*.log | grep '^moment [0-9]* (.*: pressed in ' | sed 's/.*saved at frame [0-9]* (\(.*\)), loaded from.*/\1/' |
  sort | uniq -c | sort -rn | sed 's/^/  at the snapshot: /'
awk '$1 != 0 { print "  failed: " $2 " seed " $3 " (exit " $1 ")" }' "$out/status.txt"
[ "$failed" -eq 0 ]
