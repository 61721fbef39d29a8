#!/usr/bin/env bash
# Builds everything, makes a noisy sample clip (a synthetic scene plus Gaussian
# noise), denoises it with the hushlet tool, writes demo/side_by_side.png (noisy
# on the left, denoised on the right) and prints the PSNR of both against the
# clean scene.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build
mkdir -p demo
build/bin/hushlet-sample demo/clean.y4m demo/noisy.y4m
# The sample's noise has a standard deviation of 10; a threshold of about two and
# a half times that suits the garrote rule.
build/bin/hushlet --threshold 24 demo/noisy.y4m demo/denoised.y4m
build/bin/hushlet-compare demo/clean.y4m demo/noisy.y4m demo/denoised.y4m demo/side_by_side.png
echo "Wrote demo/side_by_side.png (noisy | denoised) and the clips demo/clean.y4m, demo/noisy.y4m, demo/denoised.y4m"
