#!/usr/bin/env bash
# Cross-builds everything for another platform and runs every test there under its
# emulator, in build-TARGET/ (HUSHLET_BUILD_DIR chooses another folder), then
# packages it there.
#   tools/cross-test.sh arm64     ARM64 Linux, under qemu-user
#   tools/cross-test.sh windows   Windows x64, under Wine (in its own prefix, build-windows/wine)
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: tools/cross-test.sh arm64|windows}
case "$target" in
  arm64) toolchain=cmake/toolchains/aarch64-linux-gnu.cmake ;;
  windows) toolchain=cmake/toolchains/x86_64-w64-mingw32.cmake ;;
  *) echo "cross-test.sh: unknown target $target (arm64 or windows)" >&2; exit 2 ;;
esac
bash tools/install-deps.sh "$target"
dir=${HUSHLET_BUILD_DIR:-build-$target}
if [ "$target" = windows ]; then
  mkdir -p "$dir"
  export WINEPREFIX="$(cd "$dir" && pwd)/wine" WINEDEBUG=-all
  # A Wine prefix of its own, made before the build runs the tests to list them;
  # its server is stopped when done.
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
  trap '/usr/lib/wine/wineserver64 -k || true' EXIT
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DHUSHLET_WERROR="${HUSHLET_WERROR:-OFF}" >/dev/null
cmake --build "$dir"
# Under Wine a death test's child process very rarely dies before it reports (seen once
# in many runs, at full parallel load); a test failing there gets one more run. The same
# tests run natively and under the sanitizers without a second chance.
retry=()
[ "$target" = windows ] && retry=(--repeat until-pass:2)
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" "${retry[@]}"
cmake --build "$dir" --target package >/dev/null
