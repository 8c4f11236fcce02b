#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite twice: as released, and under
# AddressSanitizer + UndefinedBehaviorSanitizer. A compiler warning fails the build here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export TOBRIN_WERROR=ON
jobs="$(nproc)"
for flavour in release sanitize; do
  dir="$(bash scripts/build.sh "$flavour" | tail -n 1)"
  echo "== tests ($flavour) =="
  ASAN_OPTIONS=detect_leaks=0 ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
done
