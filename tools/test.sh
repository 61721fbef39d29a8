#!/usr/bin/env bash
# Builds everything and runs every test.
#   tools/test.sh                      the release build, in build/
#   tools/test.sh --sanitize LIST      the same under sanitizers (address,undefined or thread), in build-LIST/
# HUSHLET_BUILD_DIR chooses another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=""
if [ "${1:-}" = "--sanitize" ]; then sanitize="$2"; fi
bash tools/install-deps.sh
dir=${HUSHLET_BUILD_DIR:-build${sanitize:+-${sanitize//,/-}}}
cmake -S . -B "$dir" -G Ninja -DHUSHLET_WERROR="${HUSHLET_WERROR:-OFF}" -DHUSHLET_SANITIZE="$sanitize" >/dev/null
cmake --build "$dir"
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 TSAN_OPTIONS=halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
