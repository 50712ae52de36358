#!/usr/bin/env bash
# A long batch of tiny jobs: 200 clips of 0.2 s at 64x48 (MPEG-4 + AAC)
# converted with profile 1 (H.264 + AAC in MP4) in one run
#   - of quorvia-batch: its resident memory after the 10th and after the
#     200th file, its peak, and its wall time against 200 runs of the ffmpeg
#     tool doing the same conversion (the ratio);
#   - of the batch driver as the desktop program drives it, in-process (the
#     slow test LongBatch, which also counts threads and open files).
# Usage: bench/long_batch.sh [build-dir]   (needs bin/quorvia-batch and bin/test_jobs_slow)
set -euo pipefail
build=${1:-build}
batch="$build/bin/quorvia-batch"
[ -x "$batch" ] || { echo "no $batch: build first" >&2; exit 1; }
. "$(dirname "$0")/common.sh"
export HOME="$work"
jobs=200

mkdir -p "$work/src" "$work/ff"
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48:rate=25:duration=0.2 -f lavfi -i sine=duration=0.2 \
  -c:v mpeg4 -c:a aac -shortest "$work/clip.mp4"
for k in $(seq 1 $jobs); do cp "$work/clip.mp4" "$work/src/clip$k.mp4"; done

rss_of() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# quorvia-batch, its report lines read as they come: "[k/200] source: done".
fifo="$work/lines"
mkfifo "$fifo"
start=$(date +%s.%N)
"$batch" --profile 1 --out "$work/out" "$work"/src/*.mp4 2>"$fifo" >/dev/null </dev/null &
pid=$!
rss10=0 rss200=0 hwm=0
while IFS= read -r line; do
  case "$line" in
    "[10/$jobs] "*": done") rss10=$(rss_of $pid VmRSS) ;;
    "[$jobs/$jobs] "*": done") rss200=$(rss_of $pid VmRSS); hwm=$(rss_of $pid VmHWM) ;;
  esac
done <"$fifo"
wait $pid || echo "quorvia-batch failed" >&2
qwall=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')
converted=$(ls "$work/out" | wc -l)

# The ffmpeg tool, one process per clip, as near as the profile allows.
start=$(date +%s.%N)
for k in $(seq 1 $jobs); do
  ffmpeg -nostdin -v error -i "$work/src/clip$k.mp4" -c:v libx264 -s 320x240 -b:v 768k -r 29.97 \
    -c:a aac -b:a 128k -ar 44100 -ac 2 "$work/ff/clip$k.mp4"
done
fwall=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { printf "%.2f", e - s }')

printf '%-44s %s\n' "quorvia-batch, files converted" "$converted/$jobs"
printf '%-44s %s kB\n' "quorvia-batch RSS after 10 files" "$rss10"
printf '%-44s %s kB\n' "quorvia-batch RSS after $jobs files" "$rss200"
printf '%-44s %s kB\n' "quorvia-batch peak RSS" "$hwm"
printf '%-44s %s s (ffmpeg tool, %d runs: %s s, ratio %s)\n' "quorvia-batch wall time" "$qwall" $jobs "$fwall" \
  "$(ratio "$qwall" "$fwall")"

# The desktop program's driver, in-process.
if [ -x "$build/bin/test_jobs_slow" ]; then
  QUORVIA_FIXTURES="$work/fixtures" "$build/bin/test_jobs_slow" --gtest_filter='LongBatch.*' 2>/dev/null |
    grep -E '^long batch|FAILED' || echo "the LongBatch test did not run" >&2
fi
