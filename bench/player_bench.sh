#!/usr/bin/env bash
# The player against ffplay on the same 20 s 1920x1080 25 fps H.264 + AAC
# clip in a 640x360 window under xvfb-run, both with SDL's dummy audio driver:
# wall and CPU time, pictures dropped, audio/video distance; then the seek
# latency of the player (20 seeks, median and worst).
# Usage: bench/player_bench.sh [build-dir]
set -euo pipefail
build=${1:-build}
play="$build/bin/quorvia-play"
seekbench="$build/bin/player_seek_bench"
for b in "$play" "$seekbench"; do [ -x "$b" ] || { echo "no $b: build first" >&2; exit 1; }; done
command -v ffplay >/dev/null || { echo "no ffplay on PATH" >&2; exit 1; }
work=$(mktemp -d /tmp/quorvia-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/common.sh"
src="$work/source-1080p.mp4"
make_source "$src" 20
export SDL_AUDIODRIVER=dummy

# Runs a command under xvfb-run and /usr/bin/time; prints "wall cpu" and keeps its output.
run_x() {
  local out=$1; shift
  xvfb-run -a -s "-screen 0 1280x720x24" /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$@" >"$out" 2>&1 </dev/null \
    || { echo "FAILED: $*" >&2; }
  awk '{ printf "%.2f %.2f\n", $1, $2 + $3 }' "$work/time.txt"
}

read -r qw qc <<<"$(run_x "$work/q.txt" "$play" --size 640x360 --exit-at-end --stats "$src")"
read -r fw fc <<<"$(run_x "$work/f.txt" ffplay -autoexit -x 640 -y 360 -stats -loglevel info "$src")"

qstats=$(grep '^shown' "$work/q.txt" | tail -1)
qdrop=$(sed -n 's/.*dropped \([0-9]*\).*/\1/p' <<<"$qstats")
qmax=$(sed -n 's/.*max \([0-9.]*\) ms.*/\1/p' <<<"$qstats")
qmean=$(sed -n 's/.*mean \([0-9.]*\) ms.*/\1/p' <<<"$qstats")
# ffplay's status line: "... A-V: 0.012 fd= 0 ..." (carriage-return separated).
tr '\r' '\n' <"$work/f.txt" | grep 'A-V:' >"$work/fstatus.txt" || true
fdrop=$(tail -1 "$work/fstatus.txt" | sed -n 's/.*fd= *\([0-9]*\).*/\1/p')
read -r fmax fmean <<<"$(awk '{ for (i = 1; i < NF; i++) if ($i == "A-V:" && $(i + 1) ~ /^-?[0-9.]+$/) { v = $(i + 1) + 0; if (v < 0) v = -v; v *= 1000; s += v; n++; if (v > m) m = v } }
  END { if (n) printf "%.1f %.1f\n", m, s / n; else print "n/a n/a" }' "$work/fstatus.txt")"

printf "%-12s %8s %8s %8s %12s %12s\n" player wall cpu dropped "av_max_ms" "av_mean_ms"
printf "%-12s %8s %8s %8s %12s %12s\n" quorvia-play "$qw" "$qc" "${qdrop:-?}" "${qmax:-?}" "${qmean:-?}"
printf "%-12s %8s %8s %8s %12s %12s\n" ffplay "$fw" "$fc" "${fdrop:-?}" "$fmax" "$fmean"
echo "cpu ratio quorvia/ffplay: $(ratio "$qc" "$fc")   wall ratio: $(ratio "$qw" "$fw")"
echo "(quorvia: video clock - audio clock when a picture is shown; ffplay: its A-V status figure)"
QT_QPA_PLATFORM=offscreen "$seekbench" "$src"
