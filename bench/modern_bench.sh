#!/usr/bin/env bash
# The modern-format profiles (category 25) against the ffmpeg tool with the
# same encoder settings: the 20 s 1080p source of engine_bench.sh converted by
# quorvia-batch at each video profile's default choices (size, frame rate and
# sample rate as the source's or 48 kHz, the profile's default bit rates,
# letterbox at the source size), and by ffmpeg with the settings the option
# builder gives that encoder. Prints wall time, CPU time, peak RSS, the output
# size, the ratios quorvia/ffmpeg and the speed against real time.
# Usage: bench/modern_bench.sh [build-dir] [profile...]   (default: 2500 to 2504)
set -euo pipefail
build=${1:-build}
shift || true
batch="$build/bin/quorvia-batch"
[ -x "$batch" ] || { echo "no $batch: build first" >&2; exit 1; }
. "$(dirname "$0")/common.sh"
export HOME="$work"  # the default output folder stays in the work folder
seconds=20
src="$work/source-1080p.mp4"
make_source "$src" "$seconds"

# Encoder settings per profile, as the option builder sets them.
declare -A ENC EXT
hevc=(-c:v libx265 -preset fast -x265-params log-level=error -b:v 4000k)
vp9=(-c:v libvpx-vp9 -deadline good -cpu-used 5 -row-mt 1 -tile-columns 2 -b:v 3000k)
av1=(-c:v libsvtav1 -preset 10 -b:v 2500k)
aac=(-c:a aac -b:a 128k -ar 48000 -ac 2)
opus=(-c:a libopus -b:a 128k -ar 48000 -ac 2)
ENC[2500]="${hevc[*]} -tag:v hvc1 ${aac[*]}"; EXT[2500]=mp4
ENC[2501]="${hevc[*]} ${aac[*]}";             EXT[2501]=mkv
ENC[2502]="${vp9[*]} ${opus[*]}";             EXT[2502]=webm
ENC[2503]="${av1[*]} ${opus[*]}";             EXT[2503]=mkv
ENC[2504]="${av1[*]} ${opus[*]}";             EXT[2504]=webm

profiles=("$@")
[ ${#profiles[@]} -gt 0 ] || profiles=(2500 2501 2502 2503 2504)
export SVT_LOG=1  # SVT-AV1 prints its banner unless told to log errors only

printf "%-5s %8s %8s %9s %10s | %8s %8s %9s %10s | %5s %5s %5s | %6s\n" \
  profile q_wall q_cpu q_rssKB q_bytes f_wall f_cpu f_rssKB f_bytes wall cpu size q_x_rt
for p in "${profiles[@]}"; do
  [ -n "${ENC[$p]:-}" ] || { echo "no settings for profile $p" >&2; continue; }
  out="$work/q$p"
  read -r qw qc qr <<<"$(measure "$batch" --profile "$p" --out "$out" "$src")"
  qf=$(ls "$out"/*."${EXT[$p]}" 2>/dev/null | head -1)
  qb=$( [ -n "$qf" ] && stat -c %s "$qf" || echo 0)
  ff="$work/f$p.${EXT[$p]}"
  # shellcheck disable=SC2086  # the settings are words
  read -r fw fc fr <<<"$(measure ffmpeg -nostdin -y -v error -i "$src" -vf pad=1920:1080:0:0 ${ENC[$p]} "$ff")"
  fb=$( [ -f "$ff" ] && stat -c %s "$ff" || echo 0)
  printf "%-5s %8s %8s %9s %10s | %8s %8s %9s %10s | %5s %5s %5s | %6s\n" "$p" "$qw" "$qc" "$qr" "$qb" \
    "$fw" "$fc" "$fr" "$fb" "$(ratio "$qw" "$fw")" "$(ratio "$qc" "$fc")" "$(ratio "$qb" "$fb")" \
    "$(ratio "$seconds" "$qw")"
done
