#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite three times: as released, under
# AddressSanitizer + UndefinedBehaviorSanitizer, and under ThreadSanitizer (any report fails).
# A compiler warning fails the build here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export TOBRIN_WERROR=ON
# One translation unit a library and a test program: a full build in half the processor time.
export TOBRIN_UNITY="${TOBRIN_UNITY:-ON}"
jobs="$(nproc)"
# ThreadSanitizer passes over the outside libraries named in the file, nothing else.
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$PWD/scripts/tsan.supp}"
for flavour in release sanitize tsan; do
  dir="$(bash scripts/build.sh "$flavour" | tail -n 1)"
  echo "== tests ($flavour) =="
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
done
