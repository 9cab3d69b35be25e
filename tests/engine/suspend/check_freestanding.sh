#!/bin/sh
# Compiles the block codec as the suspend-time routines do and fails on any
# undefined symbol (a library call), any constructor section, FPU use or divide.
set -e
cxx=$1; nm=$2; objdump=$3; root=$4; out=$5; shift 5
mkdir -p "$out"
flags="-std=c++20 -march=mips2 -mtune=mips2 -EL -mno-abicalls -fno-pic -mno-shared -G0 -mno-gpopt
 -msoft-float -mno-llsc -mno-check-zero-division -fno-tree-loop-distribute-patterns -ffreestanding
 -nostdlib -fno-stack-protector -fno-asynchronous-unwind-tables -O2 -ffunction-sections
 -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit
 -Wall -Wextra -Werror -Wshadow -Wold-style-cast -Wmissing-declarations -Wundef -I$root"
status=0
for source in "$@"; do
  object="$out/$(basename "$source" .cpp).o"
  # shellcheck disable=SC2086
  "$cxx" $flags -c "$source" -o "$object"
  undefined=$("$nm" -u "$object")
  if [ -n "$undefined" ]; then
    echo "$source calls outside the codec: $undefined"; status=1
  fi
  # Sections of writable or constructed globals must be empty.
  globals=$("$objdump" -h "$object" | awk '$2 ~ /^\.(init_array|ctors|data|sdata|bss|sbss)/ && $3 !~ /^0+$/ {print $2}')
  if [ -n "$globals" ]; then
    echo "$source keeps globals in: $globals"; status=1
  fi
  if "$objdump" -d "$object" | grep -Eq '\s(mtc1|mfc1|lwc1|swc1|ldc1|sdc1|add\.[sd]|mul\.[sd]|cvt\.)\s'; then
    echo "$source uses the FPU"; status=1
  fi
  # The codec says it never divides (a divide takes dozens of clocks here).
  if "$objdump" -d "$object" | grep -Eq '\s(div|divu|ddiv|ddivu)\s'; then
    echo "$source divides"; status=1
  fi
done
[ $status -eq 0 ] && echo "codec objects are freestanding"
exit $status
