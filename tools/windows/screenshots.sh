#!/usr/bin/env bash
# Screenshots of the modal windows with real data, under Xvfb, into docs/screenshots/:
# the node list ranked from ICMP test hosts on a TUN device inside a network namespace this
# script creates (needs root), a search in the game picker, the close prompt and the About box.
# The About box is a decorated dialog: it gets twm's frame when twm (and xfonts-base) are there.
#   tools/windows/screenshots.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
cmake --build "$build" --target window_shots tun_echo_host data_files >/dev/null
shots="$build/tools/windows/window_shots"
out="$top/docs/screenshots"
mkdir -p "$out"

ns="larkway-shots-$$"
run=$(mktemp -d /tmp/larkway-shots.XXXXXX)
chmod 755 "$run"
mkdir -m 700 "$run/xdg"
pids=()
cleanup() {
  trap '' INT TERM
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  ip netns del "$ns" 2>/dev/null || true
  rm -rf "/etc/netns/$ns" "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

wait_for_line() {  # file pattern seconds
  for _ in $(seq $(( $3 * 10 ))); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  echo "screenshots: timed out waiting for $2 in $1" >&2; return 1
}

display=":$((80 + $$ % 9))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -br > "$run/xvfb.log" 2>&1 &
pids+=($!)
# A Chinese desktop: the game picker sorts by pinyin.
export DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$run/xdg" LANG=zh_CN.UTF-8
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# The accelerator nodes: test hosts with varied delays, one never answering; a resolver on
# loopback so no name lookup leaves the namespace.
ip netns add "$ns"
mkdir -p "/etc/netns/$ns"
echo "nameserver 127.0.0.1" > "/etc/netns/$ns/resolv.conf"
ip netns exec "$ns" ip link set lo up
ip netns exec "$ns" "$build/tests/fixtures/tun_echo_host" --dev lkshot0 --address 10.77.0.1/24 \
  --host 10.77.0.11=9ms --host 10.77.0.12=23ms --host 10.77.0.13=47ms \
  --host 10.77.0.14=118ms --host 10.77.0.15=silent --lifetime 600 > "$run/hosts.log" 2>&1 &
pids+=($!)
wait_for_line "$run/hosts.log" ready 10
nodes="香港国际线路-10.77.0.15-1-hk-3,19-x-0:广州移动专线-10.77.0.14-1-gz-19-x-0:\
北京联通一区-10.77.0.13-1-bj-1,2,19-x-0:北京联通二区-10.77.0.13-1-bj-2,19-x-0:\
上海电信二区-10.77.0.12-1-sh-1,19-x-0:上海电信一区-10.77.0.11-1-sh-1,2,3,19-x-0:\
成都电信专线-10.77.0.16-1-cd-1,19-x-1000"

# shot NAME WIDTHxHEIGHT COMMAND...: runs the command, waits for its "ready", grabs the area.
shot() {
  local name=$1 size=$2
  shift 2
  "$@" > "$run/$name.out" 2> "$run/$name.err" &
  local pid=$!
  wait_for_line "$run/$name.out" ready 30
  local w=${size%x*} h=${size#*x}
  import -window root -crop "$((w + 32))x$((h + 32))+8+8" +repage "$out/$name.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

shot window-ip 465x271 ip netns exec "$ns" env DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
  QT_QPA_PLATFORM=xcb LANG="$LANG" "$shots" ip --nodes "$nodes" --last "上海电信一区" --select 1
shot window-game 416x189 "$shots" game --type "示例"
shot window-prompt 302x163 "$shots" guanbitishi
if command -v twm >/dev/null; then
  printf '%s\n' 'TitleFont "fixed"' 'ResizeFont "fixed"' 'MenuFont "fixed"' 'IconFont "fixed"' \
    'IconManagerFont "fixed"' 'DecorateTransients' 'NoGrabServer' \
    'Color { TitleBackground "#1f4e79" TitleForeground "white" BorderColor "#1f4e79" }' > "$run/twmrc"
  twm -display "$DISPLAY" -f "$run/twmrc" > "$run/twm.log" 2>&1 &
  pids+=($!)
  sleep 0.5
fi
shot window-about 380x130 "$shots" about --at 40,40
echo "screenshots written to $out"
