#!/usr/bin/env bash
# Configures and builds one flavour of the tree. Usage: build.sh [release|sanitize|tsan] [TARGET...]
# With targets, only those and what they need are built (scripts/run.sh builds the two programs
# and the artwork, not the tests and benchmarks). TOBRIN_WERROR=ON or OFF in the environment turns
# compiler warnings into errors or back (scripts/test.sh sets ON), TOBRIN_UNITY=ON or OFF compiles
# each library and test program as one file or file by file (scripts/test.sh sets ON); the build
# folder keeps the last value given. Prints the build folder on standard output; the build's own
# progress and errors go to standard error, so a caller that takes the folder still shows why a
# build failed.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour="${1:-release}"
[ $# -gt 0 ] && shift
jobs="$(nproc)"
case "$flavour" in
  release)  dir=build;          args=() ;;
  sanitize) dir=build-sanitize; args=(-DTOBRIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug) ;;
  tsan)     dir=build-tsan;     args=(-DTOBRIN_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
[ -n "${TOBRIN_WERROR:-}" ] && args+=("-DTOBRIN_WERROR=$TOBRIN_WERROR")
[ -n "${TOBRIN_UNITY:-}" ] && args+=("-DTOBRIN_UNITY=$TOBRIN_UNITY")
# A new build folder uses Ninja when it is installed (it keeps every core busy across libraries);
# an existing one keeps the generator it was made with.
if [ ! -f "$dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  args+=(-G Ninja)
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
# Font libraries keep caches for the life of the process; the sanitizer would call them leaks when
# the artwork generator ends.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
# The artwork generator runs during the build; ThreadSanitizer skips only the outside libraries.
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$PWD/scripts/tsan.supp}"
cmake -S . -B "$dir" "${args[@]}" >/dev/null
cmake --build "$dir" -j "$jobs" "${targets[@]}" >&2
echo "$dir"
