#!/usr/bin/env bash
# Denoises a Y4M clip on several machines with GNU Parallel: the clip is cut into
# chunks of frames, each chunk is denoised on one of the hosts with --frames, and
# the chunks are joined, in order, into the bytes one run would have written: each
# output frame comes from its input frame alone, its automatic threshold included.
#
#   tools/hushlet-parallel.sh [-S LOGINS]... [--chunk FRAMES] [--jobs N] [--hushlet COMMAND]
#                             [--] [hushlet options] INPUT OUTPUT
#
#   -S, --sshlogin LOGINS  hosts as GNU Parallel takes them (user@host, ':' for this
#                          machine, comma lists); may be repeated (default ':')
#   --chunk FRAMES         frames per chunk (1000)
#   --jobs N               chunks at once on each host (1: one chunk already uses
#                          every hardware thread of its host)
#   --hushlet COMMAND      the tool on the hosts, split into words by their shell
#                          (hushlet)
#
# INPUT must be a file that every host reads under the same path (shared storage,
# or copied ahead, for example with PARALLEL="--basefile INPUT"); the tool must be
# installed here too, where the frames are counted and the chunks joined. OUTPUT may
# be - for standard output. Exit status: the tool's own for a bad command line or a
# failed chunk, 2 for a bad option of this script.
set -euo pipefail

die() {
  echo "hushlet-parallel: $*" >&2
  exit 2
}

logins=()
chunk=1000
jobs=1
hushlet=hushlet
while (($#)); do
  case "$1" in
    -S | --sshlogin) logins+=("${2:?$1 needs a value}"); shift 2 ;;
    --chunk) chunk=${2:?--chunk needs a value}; shift 2 ;;
    --jobs) jobs=${2:?--jobs needs a value}; shift 2 ;;
    --hushlet) hushlet=${2:?--hushlet needs a value}; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[[ $chunk =~ ^[1-9][0-9]*$ ]] || die "--chunk: '$chunk' is not a number of frames greater than 0"
[[ $jobs =~ ^[1-9][0-9]*$ ]] || die "--jobs: '$jobs' is not a number greater than 0"
(($# >= 2)) || die "expected hushlet options, an INPUT and an OUTPUT"
((${#logins[@]})) || logins=(:)
options=("${@:1:$#-2}")
input=${*:$#-1:1}
output=${*:$#:1}
[ "$input" != - ] || die "INPUT must be a file every host can read, not standard input"
for option in "${options[@]}"; do
  case "$option" in
    --frames | --frames=*) die "the chunks' --frames are this script's to choose" ;;
  esac
done

frames=$($hushlet --count-frames "$input")
ranges=()
for ((first = 0; first < frames; first += chunk)); do
  ranges+=("$first:$((first + chunk < frames ? first + chunk : frames))")
done
((${#ranges[@]})) || ranges=(0:)  # a clip of no frames still has its header

work=$(mktemp -d "${TMPDIR:-/tmp}/hushlet-parallel.XXXXXX")
trap 'rm -rf "$work"' EXIT
quoted=""
((${#options[@]} == 0)) || quoted=$(printf '%q ' "${options[@]}")
command="$hushlet -q $quoted--frames {} $(printf '%q' "$input") -"
sshlogins=$(IFS=,; echo "${logins[*]}")
# Each chunk's bytes and messages come back into files of their own, numbered in
# the chunks' order; the messages are shown in that order.
status=0
parallel --will-cite --sshlogin "$sshlogins" --jobs "$jobs" --halt now,fail=1 --results "$work/{#}" \
  "$command" ::: "${ranges[@]}" >/dev/null || status=$?
for ((n = 1; n <= ${#ranges[@]}; n++)); do
  [ ! -s "$work/$n.err" ] || cat "$work/$n.err" >&2
done
((status == 0)) || exit "$status"

# Every chunk but the first repeats the header line, which tail drops.
joined="$work/joined"
{
  cat "$work/1"
  for ((n = 2; n <= ${#ranges[@]}; n++)); do tail -n +2 "$work/$n"; done
} >"$joined"
if [ "$output" = - ]; then
  cat "$joined"
else
  mv "$joined" "$output"
fi
