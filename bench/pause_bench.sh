#!/usr/bin/env bash
# Pause latency of a conversion task on a 1080p source: the time from Pause
# until the worker stands still, against the time of one frame.
# Usage: bench/pause_bench.sh [build-dir] [output-option-text]
#   (the build must contain bin/quorvia-pause-bench)
set -euo pipefail
build=${1:-build}
bench="$build/bin/quorvia-pause-bench"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
. "$(dirname "$0")/common.sh"
src="$work/source-1080p.mp4"
make_source "$src" 20
"$bench" "$src" "${2:-$'vcodec=mpeg4\nan=1'}"
