#!/usr/bin/env bash
# Installs, from Debian, whatever the build needs that this machine lacks.
#   tools/install-deps.sh            the native build
#   tools/install-deps.sh arm64      also the ARM64 cross build: the cross compiler,
#                                    Debian's arm64 libraries (multiarch) and qemu-user
#   tools/install-deps.sh windows    also the Windows cross build: MinGW-w64 (POSIX
#                                    threads), GoogleTest's sources and Wine
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev pkgconf libgtest-dev libbenchmark-dev libpng-dev libjpeg-dev zlib1g-dev
          parallel)
sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
for target in "$@"; do
  case "$target" in
    arm64)
      if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        $sudo dpkg --add-architecture arm64
        $sudo apt-get update -qq
      fi
      packages+=(g++-aarch64-linux-gnu qemu-user libgtest-dev:arm64 libbenchmark-dev:arm64 libpng-dev:arm64
                 libjpeg-dev:arm64 zlib1g-dev:arm64)
      ;;
    windows)
      packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wine64)
      ;;
    *) echo "install-deps.sh: unknown target $target (arm64 or windows)" >&2; exit 2 ;;
  esac
done
missing=()
native=$(dpkg --print-architecture)
for p in "${packages[@]}"; do
  # Once a library is installed for two architectures, its bare name is ambiguous.
  dpkg -s "$p" >/dev/null 2>&1 || dpkg -s "$p:$native" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
