#!/usr/bin/env bash
# Configures and builds one flavour of the tree. Usage: build.sh [release|sanitize|tsan]
set -euo pipefail
cd "$(dirname "$0")/.."
flavour="${1:-release}"
jobs="$(nproc)"
case "$flavour" in
  release)  dir=build;          extra=() ;;
  sanitize) dir=build-sanitize; extra=(-DTOBRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  tsan)     dir=build-tsan;     extra=(-DTOBRIN_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
# Font libraries keep caches for the life of the process; the sanitizer would call them leaks when
# the artwork generator ends.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
# The artwork generator runs during the build; ThreadSanitizer skips only the outside libraries.
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$PWD/scripts/tsan.supp}"
cmake -S . -B "$dir" "${extra[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
echo "$dir"
