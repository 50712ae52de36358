#!/usr/bin/env bash
# Start-up of the desktop program:
#   (s0) from starting quorvia to the main window shown (target < 0.5 s)
#   (s1) quorvia with 100 files on its command line to all 100 rows listed
#        (target < 5 s; each file is opened and probed), against the ffprobe
#        tool reading the same 100 files one after another
# The program quits by itself at that point (QUORVIA_EXIT_AFTER_START), so
# the wall time of the process is the figure. Runs on the offscreen platform.
# Usage: bench/startup_bench.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
app="$build/bin/quorvia"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }
. "$(dirname "$0")/common.sh"
export HOME="$work" QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy QUORVIA_EXIT_AFTER_START=1
# Each run starts without a saved job list (the program restores the last one).
export XDG_DATA_HOME="$work/data"
fresh() { rm -rf "$XDG_DATA_HOME"; exec "$@"; }
export -f fresh

ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=640x360:rate=25:duration=2" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" -c:v mpeg4 -c:a aac -shortest "$work/clip.mp4"
files=()
for k in $(seq -w 1 100); do
  cp "$work/clip.mp4" "$work/clip$k.mp4"
  files+=("$work/clip$k.mp4")
done

# Best of several runs: the first run also warms the disk cache.
best() {
  local best_wall=999
  for _ in $(seq "$runs"); do
    read -r wall _ _ < <(measure "$@")
    best_wall=$(awk -v a="$wall" -v b="$best_wall" 'BEGIN { print (a < b) ? a : b }')
  done
  echo "$best_wall"
}

rows=$(bash -c 'fresh "$@"' _ "$app" "${files[@]}" 2>&1 >/dev/null | awk '/^rows:/ { print $2 }')
[ "$rows" = 100 ] || { echo "expected 100 rows, got '$rows'" >&2; exit 1; }

s0=$(best bash -c 'fresh "$@"' _ "$app")
s1=$(best bash -c 'fresh "$@"' _ "$app" "${files[@]}")
probe_all() { for f in "${files[@]}"; do ffprobe -v error -show_format "$f" >/dev/null; done; }
export -f probe_all 2>/dev/null || true
f1=$(best bash -c 'for f in "$@"; do ffprobe -v error -show_format "$f" >/dev/null; done' _ "${files[@]}")

printf '%-44s %8s\n' "case" "wall s"
printf '%-44s %8s\n' "s0 start to main window shown" "$s0"
printf '%-44s %8s\n' "s1 100 files on the command line, all listed" "$s1"
printf '%-44s %8s\n' "f1 ffprobe over the same 100 files" "$f1"
printf 'per file: quorvia %.1f ms (after start-up), ffprobe %.1f ms; ratio s1-s0 / f1 = %s\n' \
  "$(awk -v a="$s1" -v b="$s0" 'BEGIN { print (a - b) * 10 }')" "$(awk -v a="$f1" 'BEGIN { print a * 10 }')" \
  "$(ratio "$(awk -v a="$s1" -v b="$s0" 'BEGIN { print a - b }')" "$f1")"
