#!/usr/bin/env bash
# Builds everything, makes a noisy sample clip (a synthetic scene plus Gaussian
# noise), denoises it with the hushlet tool at its defaults (the shifted average
# with the automatic threshold) and as the single pass, writes
# demo/side_by_side.png (noisy | single pass | shifted average) and prints the
# PSNR of each against the clean scene.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
mkdir -p demo
build/bin/hushlet-sample demo/clean.y4m demo/noisy.y4m
build/bin/hushlet --shifts 1 --threshold auto demo/noisy.y4m demo/single_pass.y4m
build/bin/hushlet demo/noisy.y4m demo/denoised.y4m
build/bin/hushlet-compare demo/clean.y4m demo/side_by_side.png demo/noisy.y4m demo/single_pass.y4m demo/denoised.y4m
echo "Wrote demo/side_by_side.png (noisy | single pass | shifted average) and the clips demo/*.y4m"
