#!/usr/bin/env bash
# The user-interface thread's probe and player open while a conversion task
# opens a source that stalls (bench/UiStall.cpp).
# Usage: bench/stall_bench.sh [build-dir] [stall-seconds]
#   (the build must contain bin/quorvia-stall-bench)
set -euo pipefail
build=${1:-build}
bench="$build/bin/quorvia-stall-bench"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
. "$(dirname "$0")/common.sh"
make_source "$work/source.mp4" 10
ffmpeg -nostdin -v error -i "$work/source.mp4" -c copy -f mpegts "$work/source.ts"
"$bench" "$work/source.ts" "${2:-3}"
