#!/usr/bin/env bash
# What every profile's output signals to strict players, one line each:
# container, video codec, four-character code, profile and level as ffprobe
# reads them (for H.263 the level of the 3GP decoder box), the index first or
# not (MP4 family), and whether GStreamer's discoverer reads the file.
# Usage: bench/signal_table.sh [build-dir | path of a quorvia-batch] [seconds]
set -euo pipefail
. "$(dirname "$0")/common.sh"
batch=$(batch_program "${1:-build}")
seconds=${2:-2}
export HOME="$work"

src="$work/source.mp4"
ffmpeg -nostdin -v error -f lavfi -i "testsrc2=size=640x480:rate=25:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -shortest "$src"

# "moov" before "mdat" among the top-level boxes.
index_first() {
  python3 - "$1" <<'EOF'
import struct, sys
f = open(sys.argv[1], 'rb'); order = []
while True:
    h = f.read(8)
    if len(h) < 8: break
    size, kind = struct.unpack('>I4s', h)
    if size == 1: size = struct.unpack('>Q', f.read(8))[0]; f.seek(size - 16, 1)
    elif size == 0: order.append(kind); break
    else: f.seek(size - 8, 1)
    order.append(kind)
print('yes' if b'moov' in order and (b'mdat' not in order or order.index(b'moov') < order.index(b'mdat')) else 'no')
EOF
}

h263_level() {
  python3 -c "import sys; d=open(sys.argv[1],'rb').read(); i=d.find(b'\x00\x00\x00\x0fd263'); print(d[i+13] if i>=0 else '-')" "$1"
}

printf "%-5s %-9s %-10s %-5s %-28s %-6s %s\n" code ext vcodec tag "profile@level" index gst
for code in $("$batch" --list-profiles | awk '$1 ~ /^[0-9]+$/ { print $1 }'); do
  out="$work/out$code"
  "$batch" --profile "$code" --out "$out" --quiet "$src" >/dev/null 2>&1 || true
  file=$(find "$out" -type f 2>/dev/null | head -1)
  if [ -z "$file" ]; then printf "%-5s (no output)\n" "$code"; continue; fi
  ext=${file##*.}
  read -r vcodec tag profile level < <(ffprobe -v error -select_streams v:0 \
    -show_entries stream=codec_name,codec_tag_string,profile,level -of default=nw=1:nk=1 "$file" |
    awk 'NR == 1 { c = $0 } NR == 2 { p = $0 } NR == 3 { t = $0 } NR == 4 { l = $0 }
         END { gsub(/ /, "_", p); print (c == "" ? "-" : c), (t == "" ? "-" : t), (p == "" ? "-" : p), (l == "" ? "-" : l) }')
  [ "$vcodec" = h263 ] && level="box:$(h263_level "$file")"
  idx=-
  case $ext in mp4|m4a|mov|3gp|3g2) idx=$(index_first "$file") ;; esac
  gst=ok
  if gst-discoverer-1.0 -t 30 "$file" 2>&1 | grep -qE "An error was encountered|Missing plugins"; then gst=FAIL; fi
  printf "%-5s %-9s %-10s %-5s %-28s %-6s %s\n" "$code" "$ext" "$vcodec" "$tag" "$profile@$level" "$idx" "$gst"
done
