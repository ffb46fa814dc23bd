#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 16 and runs each for a bounded time
# from its committed seed corpus. A crash fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${FUZZ_SECONDS:-20}"
CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORLIX_FUZZ=ON -DORLIX_TESTS=OFF -DORLIX_BENCH=OFF >/dev/null
targets=$(ninja -C build-fuzz -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
if [ -z "$targets" ]; then echo "no fuzz targets"; exit 0; fi
cmake --build build-fuzz --target $targets
for t in $targets; do
  bin=$(find build-fuzz -type f -name "$t" -perm -u+x | head -n1)
  src_dir=$(dirname "$(grep -l "$t" fuzz/*/CMakeLists.txt | head -n1)")
  work=$(mktemp -d)
  cp -r "$src_dir/corpus/." "$work/" 2>/dev/null || true
  echo "fuzz: $t for ${SECONDS_EACH}s"
  "$bin" -max_total_time="$SECONDS_EACH" -print_final_stats=0 "$work" >"$work.log" 2>&1 || {
    tail -n 40 "$work.log"; echo "fuzz: $t FAILED"; exit 1; }
  rm -rf "$work" "$work.log"
done
echo "fuzz: all targets ran without a crash"
