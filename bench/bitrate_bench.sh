#!/usr/bin/env bash
# Video bit rate a profile's output reaches against the rate it asks for,
# next to the ffmpeg tool with the same encoder, size, frame rate and rate,
# on a 6 s and a 60 s textured source (moving noise: hard enough that the
# encoders need every bit they are allowed). One line per profile and length:
# asked kbit/s, ours, the tool's, and each as a ratio of the asked rate.
# Usage: bench/bitrate_bench.sh [build-dir | path of a quorvia-batch] [profile...]
set -euo pipefail
. "$(dirname "$0")/common.sh"
batch=$(batch_program "${1:-build}")
shift || true
codes=("$@")
[ ${#codes[@]} -gt 0 ] || codes=(200 2000 1400 1300 2102)
export HOME="$work"
ini="$(dirname "$0")/../src/profiles/data/quorviamp4format.ini"

# The default item of a list key of a profile section.
default_item() {
  awk -v sec="[formatInfo$1]" -v key="$2" '
    $0 == sec { on = 1; next } /^\[/ { on = 0 }
    on && index($0, key "=") == 1 { list = substr($0, length(key) + 2) }
    on && index($0, "i" key "=") == 1 { idx = substr($0, length(key) + 3) }
    END { n = split(list, items, ","); print items[idx + 1] }' "$ini"
}

# Video kbit/s of a file: the sum of its video packets over its duration.
video_kbits() {
  local bytes seconds
  bytes=$(ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$1" | awk '{ s += $1 } END { print s }')
  seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$1")
  awk -v b="$bytes" -v s="$seconds" 'BEGIN { printf "%.0f", b * 8 / s / 1000 }'
}

for len in 6 60; do
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=640x480:rate=25:duration=$len" \
    -vf "noise=alls=30:allf=t" -c:v mpeg4 -q:v 2 -an "$work/src$len.avi"
done

printf "%-6s %4s %8s %8s %8s %7s %7s\n" profile len asked ours ffmpeg ours/a ff/a
for code in "${codes[@]}"; do
  size=$(default_item "$code" VideoSize)
  rate=$(default_item "$code" VideoBitRate)
  fps=$(default_item "$code" FrameRate)
  enc=$(default_item "$code" VideoEncoder)
  ext=$(awk -v sec="[formatInfo$code]" '$0 == sec { on = 1; next } /^\[/ { on = 0 } on && /^FileExt=/ { print substr($0, 9) }' "$ini")
  case $enc in mpeg-4) codec=mpeg4 ;; h264) codec=libx264 ;; *) codec=$enc ;; esac
  for len in 6 60; do
    out="$work/q$code-$len"
    "$batch" --profile "$code" --out "$out" --quiet "$work/src$len.avi" >/dev/null 2>&1 || true
    ours=$(video_kbits "$(ls "$out"/*."$ext" | head -1)")
    rflag=()
    [ "$fps" = "as source" ] || rflag=(-r "$fps")
    ffmpeg -nostdin -y -v error -i "$work/src$len.avi" -c:v "$codec" -b:v "${rate}k" -s "$size" "${rflag[@]}" \
      -an "$work/f$code-$len.$ext"
    theirs=$(video_kbits "$work/f$code-$len.$ext")
    printf "%-6s %4s %8s %8s %8s %7s %7s\n" "$code" "$len" "$rate" "$ours" "$theirs" \
      "$(ratio "$ours" "$rate")" "$(ratio "$theirs" "$rate")"
  done
done
