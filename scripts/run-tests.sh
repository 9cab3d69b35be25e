#!/bin/sh
# Runs one build's tests and keeps quiet about what passed: a summary line
# (passed, failed, skipped) and each reason for skipping with its count. A
# failing test prints its whole output, followed by ctest's own list. The exit
# status is ctest's. Everything ctest printed stays in BUILD_DIR/test.log, and
# every test's output in BUILD_DIR/Testing/Temporary/LastTest.log.
#
# usage: run-tests.sh BUILD_DIR NAME JOBS
set -u
if [ $# -ne 3 ]; then
  echo "usage: run-tests.sh BUILD_DIR NAME JOBS" >&2
  exit 2
fi
dir=$1
name=$2
jobs=$3
log=$dir/test.log

start=$(date +%s)
(cd "$dir" && ctest --output-on-failure -j"$jobs") >"$log" 2>&1
status=$?
seconds=$(($(date +%s) - start))
details=$dir/Testing/Temporary/LastTest.log
[ -f "$details" ] || details=/dev/null

# ctest's progress lines end in the test's verdict; the failing ones are
# followed by their output (--output-on-failure).
progress='^ *[0-9]+/[0-9]+ Test +#[0-9]+: '
if [ "$status" -ne 0 ]; then
  awk -v progress="$progress" '
    /^ +Start +[0-9]+: / { next }
    $0 ~ progress && / Passed +[0-9.]+ sec$/ { next }
    $0 ~ progress && /\*\*\*Skipped +[0-9.]+ sec$/ { next }
    { print }
  ' "$log"
fi

awk -v progress="$progress" -v name="$name" -v seconds="$seconds" -v logfile="$log" '
  FNR == NR {
    if ($0 ~ progress) {
      if ($0 ~ / Passed +[0-9.]+ sec$/) passed++
      else if ($0 ~ /\*\*\*Skipped +[0-9.]+ sec$/) skipped++
      else failed++
    }
    next
  }
  # GoogleTest writes "<file>:<line>: Skipped", then the reason on the lines
  # up to the "[  SKIPPED ]" line; the first of them names it.
  /: Skipped$/ {
    reason = ""
    if ((getline line) > 0 && line !~ /^\[  SKIPPED \]/) reason = line
    if (reason == "") reason = "(no reason given)"
    if (!(reason in count)) order[++reasons] = reason
    count[reason]++
  }
  END {
    printf "%s: %d passed, %d failed, %d skipped (%d s; log: %s)\n", name, passed, failed, skipped, seconds, logfile
    for (i = 1; i <= reasons; i++) printf "  skipped %4d: %s\n", count[order[i]], order[i]
  }
' "$log" "$details"
exit "$status"
