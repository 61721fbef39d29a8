#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each from its seed corpus for a bounded
# time. A crash, a leak, a sanitizer report, a hang or an allocation beyond the
# malloc limit fails the run and leaves the input under DIR/artifacts/.
#   tools/fuzz.sh [SECONDS]    seconds for each target (default 20), in build-fuzz/
# HUSHLET_FUZZ_BUILD_DIR chooses another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
dir=${HUSHLET_FUZZ_BUILD_DIR:-build-fuzz}
bash tools/install-deps.sh
CC=clang CXX=clang++ cmake -S fuzz -B "$dir" -G Ninja >/dev/null
# Each target with the largest input worth trying: the still pictures stay small
# enough that no genuine one of that size decodes past the malloc limit.
targets=(filter_creation_fuzzer:4096 y4m_reader_fuzzer:65536 still_image_reader_fuzzer:8192
         kernel_differential_fuzzer:65536)
cmake --build "$dir" --target "${targets[@]%%:*}"
mkdir -p "$dir/artifacts"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for entry in "${targets[@]}"; do
  target=${entry%%:*}
  log="$dir/artifacts/$target.log"
  # New inputs go to a scratch folder; the committed seeds stay as they are.
  scratch=$(mktemp -d)
  status=0
  "$dir/$target" -max_total_time="$seconds" -max_len="${entry##*:}" -timeout=20 -rss_limit_mb=2048 \
    -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" \
    "$scratch" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  rm -rf "$scratch"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "fuzz: $target failed; its log and input are under $dir/artifacts/" >&2
    exit 1
  fi
  echo "fuzz: $target: $(grep -Eo 'number_of_executed_units: [0-9]+' "$log" | grep -Eo '[0-9]+') inputs in ${seconds}s"
done
