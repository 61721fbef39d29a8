#!/usr/bin/env bash
# Fails when a room of src/ includes a header from a room it must not use, so
# that every arrow runs downwards: a room may include its own headers and those
# of the rooms listed for it below. Headers are found by file name, as the
# include directories find them; names that are in no room (the standard
# library, generated files) are not checked.
#   check_rooms.sh SRC_DIR
set -euo pipefail
src=${1:?usage: check_rooms.sh SRC_DIR}

declare -A may_use=(
  [hostapi]=""
  [simd]=""
  [common]=""
  [wavelet]="simd"
  [shrink]="simd wavelet"
  [threshold]="common simd wavelet"
  [frame]="common simd wavelet shrink threshold"
  [plugin]="hostapi common simd wavelet shrink frame"
  [host]="hostapi"
  [media]=""
  [tool]="hostapi frame plugin host media threshold"
  [programs]="frame media threshold tool"
)

declare -A room_of=()
while IFS= read -r file; do
  name=${file##*/}
  name=${name%.in}
  room=${file#"$src"/}
  room=${room%%/*}
  if [ -n "${room_of[$name]:-}" ] && [ "${room_of[$name]}" != "$room" ]; then
    echo "rooms: $name is in both src/${room_of[$name]} and src/$room" >&2
    exit 1
  fi
  room_of[$name]=$room
done < <(find "$src" -type f \( -name '*.h' -o -name '*.h.in' \))

status=0
for dir in "$src"/*/; do
  room=$(basename "$dir")
  if [ -z "${may_use[$room]+set}" ]; then
    echo "rooms: src/$room has no entry in $0" >&2
    status=1
    continue
  fi
  while IFS=: read -r file line; do
    [[ $line =~ \"([^\"]*)\" ]] || continue
    name=${BASH_REMATCH[1]##*/}
    used=${room_of[$name]:-}
    if [ -n "$used" ] && [ "$used" != "$room" ] && [[ " ${may_use[$room]} " != *" $used "* ]]; then
      echo "rooms: ${file#"$src"/} includes $name from src/$used, which src/$room must not use" >&2
      status=1
    fi
  done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir" || true)
done
exit $status
