#!/usr/bin/env bash
# How long "q" takes to stop quorvia-batch: one 720p H.264 job alone against
# two at once (--parallel 2), from the key to the program's exit, the median
# of three tries each. The two jobs should stop in about the time of one.
# Usage: bench/stop_bench.sh [build-dir | path of a quorvia-batch]
set -euo pipefail
. "$(dirname "$0")/common.sh"
batch=$(batch_program "${1:-build}")
export HOME="$work"

for k in 1 2; do
  ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=60" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=60" \
    -c:v libx264 -preset ultrafast -b:v 4M -pix_fmt yuv420p -c:a aac -shortest "$work/src$k.mp4"
done

# Seconds from "q" to the exit of a run over the given files.
stop_time() {
  local parallel=$1; shift
  local keys="$work/keys" out
  out=$(mktemp -d "$work/out-XXXXXX")
  rm -f "$keys"; mkfifo "$keys"
  "$batch" --profile 205 --out "$out" --parallel "$parallel" "$@" <"$keys" >/dev/null 2>&1 &
  local pid=$!
  exec 3>"$keys"
  sleep 3
  local t0 t1
  t0=$(date +%s.%N)
  echo q >&3
  wait "$pid" || true
  t1=$(date +%s.%N)
  exec 3>&-
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f\n", b - a }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

one=$(for i in 1 2 3; do stop_time 1 "$work/src1.mp4"; done | median)
two=$(for i in 1 2 3; do stop_time 2 "$work/src1.mp4" "$work/src2.mp4"; done | median)
echo "stop one job: ${one} s"
echo "stop two jobs (--parallel 2): ${two} s"
echo "two/one: $(ratio "$two" "$one")"
