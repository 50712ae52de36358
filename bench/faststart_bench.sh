#!/usr/bin/env bash
# What writing the index first (fast start) costs: the same conversion to MP4
# with and without it, through quorvia-engine, as a re-encode (profile-like:
# 640x480 H.264 + AAC) and as a stream copy (where the rewrite after the
# trailer is the largest share). Prints the wall times and the extra time as
# a share of the conversion (target: at most 3 %).
# Usage: bench/faststart_bench.sh [build-dir] [seconds] [runs]
set -euo pipefail
. "$(dirname "$0")/common.sh"
build=${1:-build}
engine="$build/bin/quorvia-engine"
[ -x "$engine" ] || { echo "no $engine: build first" >&2; exit 1; }
seconds=${2:-60}
runs=${3:-3}
make_source "$work/src.mp4" "$seconds"

# The best of runs wall times of one conversion.
best() {
  local best=0 t
  for _ in $(seq "$runs"); do
    rm -f "$work/out.mp4"
    t=$(measure "$engine" --quiet "$work/src.mp4" -O "$1" "$work/out.mp4" | awk '{ print $1 }')
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (a == 0 || b < a) ? b : a }')
  done
  echo "$best"
}

printf "%-10s %9s %9s %8s\n" job plain faststart extra
for job in encode copy; do
  case $job in
    encode) opts=$'vcodec=libx264\ns=640x480\nb=1500000\nacodec=aac\nab=128000' ;;
    copy) opts=$'vcodec=copy\nacodec=copy' ;;
  esac
  plain=$(best "$opts")
  fast=$(best "$opts"$'\nmovflags=+faststart')
  extra=$(awk -v p="$plain" -v f="$fast" 'BEGIN { if (p > 0) printf "%+.1f%%", (f - p) * 100 / p; else print "n/a" }')
  printf "%-10s %8ss %8ss %8s\n" "$job" "$plain" "$fast" "$extra"
done
