#!/usr/bin/env bash
# Start-up figures of the client beside a bare Qt dialog (bench/BareDialog.cpp: two boxes and a
# button with Chinese labels), in one run on one virtual display:
#  - launch to window mapped: from the fork to the MapNotify of the program's window on the
#    X server (xev watching the root window; no polling);
#  - resident memory (VmRSS) one second after the window is mapped.
# Runs alternate between the two programs; medians (and the range) are printed, and the
# client's median over the bare dialog's. The client starts as it usually does: against the
# devservice on loopback, with the node cache of an earlier start in place.
#
#   bench/startup.sh [--build DIR] [--runs N]     (DIR defaults to build/, N to 10)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
runs=10
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(realpath -m "$2"); shift ;;
    --runs) runs=$2; shift ;;
    *) echo "usage: $0 [--build DIR] [--runs N]" >&2; exit 2 ;;
  esac
  shift
done
cmake --build "$build" --target larkway bare_dialog devservice >/dev/null
bare="$build/bench/bare_dialog"

work=$(mktemp -d /tmp/larkway-startup.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The display: a virtual one, its number from a high range; Xvfb's lock settles a tie.
for _ in $(seq 20); do
  number=$((200 + RANDOM % 600))
  [ -e "/tmp/.X$number-lock" ] && continue
  : > "$work/display"
  Xvfb ":$number" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" \
    > "$work/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/display" ] && { pids+=("$xvfb"); break; }
  kill "$xvfb" 2>/dev/null || true
done
[ -s "$work/display" ] || { echo "startup: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/xdg"
export XDG_RUNTIME_DIR="$work/xdg" HOME="$work/home"
mkdir "$work/home"

# Every window mapped on the display, stamped as it is read: "SECONDS.MICROS WINDOW".
mkfifo "$work/events"
stdbuf -oL xev -root -event substructure > "$work/events" 2> /dev/null &
pids+=($!)
while read -r line; do
  case "$line" in
    MapNotify*) ;;
    *) continue ;;
  esac
  read -r line  # "event 0x..., window 0x..., override NO"
  case "$line" in
    *"override NO"*) window=${line#*window }; echo "$EPOCHREALTIME ${window%%,*}" ;;
  esac
done < "$work/events" > "$work/maps" &
pids+=($!)
sleep 0.5

# The client's service and program directory.
"$build/devservice/devservice" --port 0 > "$work/service.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '^[0-9]' "$work/service.out" 2>/dev/null && break; sleep 0.1; done
service="127.0.0.1:$(head -n 1 "$work/service.out")"
cp -a "$build/stage" "$work/app"
sed -i -e "s|^WebHost=.*|WebHost=$service|" -e "s|^SupportSite=.*|SupportSite=$service|" \
  -e "s|^LocationSite=.*|LocationSite=$service|" -e "s|^MessengerSite=.*|MessengerSite=$service|" \
  "$work/app/setting.ini"
printf '\n[Tunnel]\nPeersDir=%s\nPidDir=%s\nHostsDir=%s\n' "$work" "$work" "$work" >> "$work/app/setting.ini"

# measure PROGRAM...: prints "MILLISECONDS KIB": launch to mapped, and VmRSS one second later.
measure() {
  local seen start pid stamp window mapped="" rss
  seen=$(wc -l < "$work/maps")
  start=$EPOCHREALTIME
  "$@" > /dev/null 2>&1 &
  pid=$!
  for _ in $(seq 3000); do
    while read -r stamp window; do
      [ "$(xprop -id "$window" _NET_WM_PID 2>/dev/null | awk '{print $3}')" = "$pid" ] &&
        { mapped=$stamp; break 2; }
    done < <(tail -n +"$((seen + 1))" "$work/maps")
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  [ -n "$mapped" ] || { echo "startup: $1 mapped no window" >&2; kill "$pid" 2>/dev/null; return 1; }
  sleep 1
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v a="$start" -v b="$mapped" -v r="$rss" 'BEGIN { printf "%.1f %d\n", (b - a) * 1000, r }'
}

# One start of each first: the client writes its node cache, both warm the file cache.
client=(env -C "$work/app" ./larkway)
measure "${client[@]}" > /dev/null
measure "$bare" > /dev/null
: > "$work/client.txt"
: > "$work/bare.txt"
for _ in $(seq "$runs"); do
  measure "${client[@]}" >> "$work/client.txt"
  measure "$bare" >> "$work/bare.txt"
done

# summary FILE COLUMN: median min max
summary() {
  cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.1f %.1f %.1f\n", m, v[1], v[NR] }'
}
read -r c_ms c_min c_max < <(summary "$work/client.txt" 1)
read -r b_ms b_min b_max < <(summary "$work/bare.txt" 1)
read -r c_rss _ _ < <(summary "$work/client.txt" 2)
read -r b_rss _ _ < <(summary "$work/bare.txt" 2)
echo "start-up on Xvfb, $runs alternating runs each (median, range):"
printf '  %-12s launch to login window mapped %7.1f ms (%.1f to %.1f)   resident %6.1f MiB\n' \
  client "$c_ms" "$c_min" "$c_max" "$(awk -v k="$c_rss" 'BEGIN { print k / 1024 }')"
printf '  %-12s launch to dialog mapped       %7.1f ms (%.1f to %.1f)   resident %6.1f MiB\n' \
  "bare dialog" "$b_ms" "$b_min" "$b_max" "$(awk -v k="$b_rss" 'BEGIN { print k / 1024 }')"
awk -v c="$c_ms" -v b="$b_ms" -v cr="$c_rss" -v br="$b_rss" \
  'BEGIN { printf "  ratio client / bare dialog: time %.2f, resident memory %.2f\n", c / b, cr / br }'
