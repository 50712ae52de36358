#!/usr/bin/env bash
# The copy-streams profiles (category 26) against the ffmpeg tool's stream
# copy: the 20 s 1080p H.264 + AAC source of engine_bench.sh in Matroska,
# copied by quorvia-batch into each container and by "ffmpeg -map 0 -c copy".
# Prints wall time, CPU time, peak RSS, the ratios quorvia/ffmpeg, the speed
# against real time, and whether every packet of the output is the source's
# (the packet checksums of ffmpeg's framemd5; MPEG-TS frames its packets in
# its own way, so there the decoded pictures and sound are compared),
# stream by stream.
# Usage: bench/copy_bench.sh [build-dir] [profile...]   (default: 2600 to 2603)
set -euo pipefail
build=${1:-build}
shift || true
batch="$build/bin/quorvia-batch"
[ -x "$batch" ] || { echo "no $batch: build first" >&2; exit 1; }
. "$(dirname "$0")/common.sh"
export HOME="$work"
seconds=20
src="$work/source-1080p.mkv"
make_source "$src" "$seconds"

declare -A EXT=([2600]=mp4 [2601]=mkv [2602]=mov [2603]=ts)
profiles=("$@")
[ ${#profiles[@]} -gt 0 ] || profiles=(2600 2601 2602 2603)

# Checksums of every packet (or, with "decoded", every picture) of a file.
sums() {
  local copy=(-c copy)
  [ "${2:-}" = decoded ] && copy=()
  ffmpeg -nostdin -v error -i "$1" -map 0:v -map 0:a "${copy[@]}" -f framemd5 - | grep -v "^#" | cut -d, -f1,6 | sort -s -t, -k1,1
}

printf "%-5s %8s %8s %9s | %8s %8s %9s | %5s %5s | %7s | %s\n" \
  profile q_wall q_cpu q_rssKB f_wall f_cpu f_rssKB wall cpu q_x_rt same_packets
for p in "${profiles[@]}"; do
  ext=${EXT[$p]:-}
  [ -n "$ext" ] || { echo "no container for profile $p" >&2; continue; }
  out="$work/q$p"
  read -r qw qc qr <<<"$(measure "$batch" --profile "$p" --out "$out" "$src")"
  qf=$(ls "$out"/*."$ext" 2>/dev/null | head -1)
  ff="$work/f$p.$ext"
  read -r fw fc fr <<<"$(measure ffmpeg -nostdin -y -v error -i "$src" -map 0 -c copy "$ff")"
  mode=packets
  [ "$ext" = ts ] && mode=decoded
  same=no
  [ -n "$qf" ] && [ "$(sums "$qf" "$mode" | md5sum)" = "$(sums "$src" "$mode" | md5sum)" ] && same="yes ($mode)"
  printf "%-5s %8s %8s %9s | %8s %8s %9s | %5s %5s | %7s | %s\n" "$p" "$qw" "$qc" "$qr" "$fw" "$fc" "$fr" \
    "$(ratio "$qw" "$fw")" "$(ratio "$qc" "$fc")" "$(ratio "$seconds" "$qw")" "$same"
done
