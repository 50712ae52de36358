#!/usr/bin/env bash
# The player beside other players on the same 20 s 1920x1080 25 fps H.264 +
# AAC clip in a 640x360 window under xvfb-run, without sound output (SDL's
# dummy audio driver; mpv with --ao=null): CPU time, largest resident size,
# pictures shown and dropped, the player's audio/video distance; then the
# seek latency for 20 keyframe seeks and 20 exact seeks (median and worst).
# Our player's seek figures come from player_seek_bench (Seek call to the
# first picture of the new position at the display); mpv's through its JSON
# IPC socket (the seek command to its playback-restart event). ffplay and mpv
# are measured when installed and skipped otherwise.
# Usage: bench/player_bench.sh [build-dir]
set -euo pipefail
build=${1:-build}
play="$build/bin/quorvia-play"
seekbench="$build/bin/player_seek_bench"
for b in "$play" "$seekbench"; do [ -x "$b" ] || { echo "no $b: build first" >&2; exit 1; }; done
command -v xvfb-run >/dev/null || { echo "no xvfb-run on PATH" >&2; exit 1; }
have_ffplay=0; command -v ffplay >/dev/null && have_ffplay=1
have_mpv=0; command -v mpv >/dev/null && command -v python3 >/dev/null && have_mpv=1
[ "$have_ffplay" = 1 ] || echo "ffplay not installed: skipped" >&2
[ "$have_mpv" = 1 ] || echo "mpv (or python3 for its IPC) not installed: skipped" >&2
. "$(dirname "$0")/common.sh"
src="$work/source-1080p.mp4"
make_source "$src" 20
export SDL_AUDIODRIVER=dummy
xvfb=(xvfb-run -a -s "-screen 0 1280x720x24")

# Runs a command under xvfb-run and /usr/bin/time; prints "wall cpu rss_kb" and keeps its output.
run_x() {
  local out=$1; shift
  "${xvfb[@]}" /usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" "$@" >"$out" 2>&1 </dev/null \
    || { echo "FAILED: $*" >&2; }
  awk '{ printf "%.2f %.2f %d\n", $1, $2 + $3, $4 }' "$work/time.txt"
}

# "median worst" of a seek bench line ("... median X ms, worst Y ms").
seek_figures() {
  sed -n 's/.*median \([0-9.]*\) ms, worst \([0-9.]*\) ms.*/\1 \2/p' <<<"$1" | head -1
}

# --- quorvia-play ---------------------------------------------------------------
read -r qw qc qrss <<<"$(run_x "$work/q.txt" "$play" --size 640x360 --exit-at-end --stats "$src")"
qstats=$(grep '^shown' "$work/q.txt" | tail -1 || true)
qshown=$(sed -n 's/^shown \([0-9]*\).*/\1/p' <<<"$qstats")
qdrop=$(sed -n 's/.*dropped \([0-9]*\).*/\1/p' <<<"$qstats")
qmax=$(sed -n 's/.*max \([0-9.]*\) ms.*/\1/p' <<<"$qstats")
qmean=$(sed -n 's/.*mean \([0-9.]*\) ms.*/\1/p' <<<"$qstats")
qkey=$(QT_QPA_PLATFORM=offscreen "$seekbench" "$src" 2>/dev/null | grep 'seek latency' || true)
qexact=$(QT_QPA_PLATFORM=offscreen "$seekbench" --exact "$src" 2>/dev/null | grep 'seek latency' || true)
read -r qkmed qkworst <<<"$(seek_figures "$qkey")" || true
read -r qemed qeworst <<<"$(seek_figures "$qexact")" || true

# --- ffplay ---------------------------------------------------------------------
if [ "$have_ffplay" = 1 ]; then
  read -r fw fc frss <<<"$(run_x "$work/f.txt" ffplay -autoexit -x 640 -y 360 -stats -loglevel info "$src")"
  # Its status line: "... A-V: 0.012 fd= 0 ..." (carriage-return separated).
  tr '\r' '\n' <"$work/f.txt" | grep 'A-V:' >"$work/fstatus.txt" || true
  fdrop=$(tail -1 "$work/fstatus.txt" | sed -n 's/.*fd= *\([0-9]*\).*/\1/p')
fi

# --- mpv ------------------------------------------------------------------------
# Seeks through the JSON IPC socket: prints "keyframes median worst" and
# "exact median worst" (ms), the same 20 targets as player_seek_bench.
mpv_seeks() {
  python3 - "$1" <<'EOF'
import json, socket, sys, time
path = sys.argv[1]
sock = None
for _ in range(200):
    try:
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.connect(path)
        break
    except OSError:
        sock = None
        time.sleep(0.05)
if sock is None:
    sys.exit("no mpv IPC socket")
buffered = b""
def next_message(timeout):
    """The next message from mpv, or None when none comes in time."""
    global buffered
    end = time.monotonic() + timeout
    while b"\n" not in buffered:
        left = end - time.monotonic()
        if left <= 0:
            return None
        sock.settimeout(left)
        try:
            chunk = sock.recv(65536)
        except socket.timeout:
            return None
        if not chunk:
            return None
        buffered += chunk
    line, buffered = buffered.split(b"\n", 1)
    return json.loads(line) if line.strip() else {}
next_id = 0
def send(*command):
    global next_id
    next_id += 1
    sock.sendall((json.dumps({"command": list(command), "request_id": next_id}) + "\n").encode())
    return next_id
def wait_for(predicate, timeout):
    end = time.monotonic() + timeout
    while True:
        message = next_message(max(0.0, end - time.monotonic()))
        if message is None:
            return None
        if predicate(message):
            return message
duration = None
for _ in range(100):
    ident = send("get_property", "duration")
    reply = wait_for(lambda m: m.get("request_id") == ident, 5.0)
    if reply and reply.get("error") == "success":
        duration = reply["data"]
        break
    time.sleep(0.1)
if duration is None:
    sys.exit("mpv gave no duration")
time.sleep(1.0)
for mode in ("keyframes", "exact"):
    figures = []
    for i in range(20):
        target = (duration - 2.0) * ((i * 7) % 20) / 20
        # Events of the seek before (a late restart, the end of the file)
        # must not count for this one.
        while wait_for(lambda m: True, 0.05) is not None:
            pass
        start = time.monotonic()
        send("seek", "%.3f" % target, "absolute+" + mode)
        ok = wait_for(lambda m: m.get("event") == "seek", 5.0) and \
            wait_for(lambda m: m.get("event") == "playback-restart", 5.0)
        figures.append((time.monotonic() - start) * 1000 if ok else 5000.0)
        time.sleep(0.4)
    figures.sort()
    print(mode, "%.1f" % ((figures[9] + figures[10]) / 2), "%.1f" % figures[-1])
send("quit")
EOF
}

if [ "$have_mpv" = 1 ]; then
  mpvargs=(mpv --no-config --vo=x11 --ao=null --geometry=640x360)
  read -r mw mc mrss <<<"$(run_x "$work/m.txt" "${mpvargs[@]}" \
    --term-status-msg='STATUS ${estimated-frame-number} ${frame-drop-count} ${decoder-frame-drop-count}' "$src")"
  mstatus=$(tr '\r' '\n' <"$work/m.txt" | grep -a 'STATUS' | tail -1 | sed 's/.*STATUS/STATUS/')
  read -r _ mshown mvodrop mdecdrop <<<"$mstatus" || true
  mdrop=$(( ${mvodrop:-0} + ${mdecdrop:-0} ))
  sock="$work/mpv.sock"
  timeout 300 "${xvfb[@]}" "${mpvargs[@]}" --keep-open=yes --input-ipc-server="$sock" "$src" \
    >"$work/mipc.txt" 2>&1 </dev/null &
  mpid=$!
  mseeks=$(mpv_seeks "$sock" || true)
  wait "$mpid" || true
  read -r _ mkmed mkworst <<<"$(grep '^keyframes' <<<"$mseeks")" || true
  read -r _ memed meworst <<<"$(grep '^exact' <<<"$mseeks")" || true
fi

# --- table ----------------------------------------------------------------------
fmt="%-13s %7s %7s %9s %7s %8s %15s %15s\n"
printf "$fmt" player wall_s cpu_s rss_mb shown dropped "key_seek_ms" "exact_seek_ms"
mb() { awk -v k="$1" 'BEGIN { if (k > 0) printf "%.0f", k / 1024; else printf "?" }'; }
printf "$fmt" quorvia-play "$qw" "$qc" "$(mb "$qrss")" "${qshown:-?}" "${qdrop:-?}" \
  "${qkmed:-?}/${qkworst:-?}" "${qemed:-?}/${qeworst:-?}"
if [ "$have_mpv" = 1 ]; then
  printf "$fmt" mpv "$mw" "$mc" "$(mb "$mrss")" "${mshown:-?}" "$mdrop" "${mkmed:-?}/${mkworst:-?}" "${memed:-?}/${meworst:-?}"
fi
if [ "$have_ffplay" = 1 ]; then
  printf "$fmt" ffplay "$fw" "$fc" "$(mb "$frss")" "n/a" "${fdrop:-?}" "n/a" "n/a"
  echo "cpu ratio quorvia/ffplay: $(ratio "$qc" "$fc")"
fi
[ "$have_mpv" = 1 ] && echo "cpu ratio quorvia/mpv: $(ratio "$qc" "$mc")"
echo "(seek columns: median/worst over 20 seeks; quorvia-play audio/video distance at display: max ${qmax:-?} ms, mean ${qmean:-?} ms)"
