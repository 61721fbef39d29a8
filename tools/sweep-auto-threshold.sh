#!/usr/bin/env bash
# The measurement behind hl.HushletTI's shifts and its chosen threshold, run by
# hand (about 7 minutes on 15 cores): fetches real photographs from two Debian
# packages without installing them, builds the sweep, and prints its tables (the
# README shows them).
#   tools/sweep-auto-threshold.sh [BUILD_DIR] [SWEEP OPTIONS...]
# e.g. tools/sweep-auto-threshold.sh build --methods hard --percents 50,70,85,100 --sigmas 2,3,5 --tiles /tmp/tiles
#      tools/sweep-auto-threshold.sh build --estimates --frames   (the estimate on whole 1080p and 540p frames)
# The photographs are cached in $HUSHLET_PHOTOS (~/.cache/hushlet-photos).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift $(( $# > 0 ? 1 : 0 ))
cache=${HUSHLET_PHOTOS:-$HOME/.cache/hushlet-photos}
wallpapers=$cache/root/usr/share/wallpapers
hopper=$cache/root/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg

if [ ! -f "$hopper" ] || [ ! -d "$wallpapers" ]; then
  mkdir -p "$cache/debs"
  (cd "$cache/debs" && apt-get download plasma-workspace-wallpapers python-matplotlib-data) ||
    { echo "apt-get download failed: run apt-get update first" >&2; exit 1; }
  for deb in "$cache"/debs/*.deb; do dpkg -x "$deb" "$cache/root"; done
fi

# The package's photographs at 2560 x 1600; Autumn, an illustration, is left out.
photos=()
for name in BytheWater ColdRipple ColorfulCups DarkestHour EveningGlow FallenLeaf Grey Kite OneStandsOut Path \
            summer_1am; do
  photos+=("$wallpapers/$name/contents/images/2560x1600.jpg")
done
photos+=("$hopper")

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target hushlet_threshold_sweep
"$build/bin/hushlet-threshold-sweep" "$@" "${photos[@]}"
