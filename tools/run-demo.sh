#!/usr/bin/env bash
# Runs the client against local stand-ins: the devservice on loopback (demo account, node
# list) and test hosts that answer ICMP echoes with chosen delays, all inside a network
# namespace this script creates, so every latency the player sees is a real measurement and
# no packet leaves the machine. Cleans up when the client ends.
#
# Needs root for the namespace (re-runs itself through sudo). Uses the caller's display, or
# Xvfb when there is none (then screenshots are written to the path it prints).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR "$0" "$@"
fi

"$top/tools/install-deps.sh"
build="$top/build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target larkway devservice tun_echo_host -j "$(nproc)"

ns="larkway-demo-$$"
run=$(mktemp -d /tmp/larkway-demo.XXXXXX)
chmod 755 "$run"
pids=()
cleanup() {
  trap '' INT TERM  # a second signal must not cut the clean-up short
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  ip netns del "$ns" 2>/dev/null || true
  rm -rf "/etc/netns/$ns" "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

in_ns() { ip netns exec "$ns" "$@"; }
wait_for_line() {  # file pattern: waits up to 10 s for a line matching pattern
  for _ in $(seq 100); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  echo "run-demo: timed out waiting for $1" >&2; return 1
}

# The namespace: loopback only, and a resolver on loopback so no name lookup leaves it.
ip netns add "$ns"
mkdir -p "/etc/netns/$ns"
echo "nameserver 127.0.0.1" > "/etc/netns/$ns/resolv.conf"
in_ns ip link set lo up

# The accelerator nodes: test hosts on a TUN device with varied delays, one never answering.
in_ns "$build/tests/fixtures/tun_echo_host" --dev lkdemo0 --address 10.77.0.1/24 \
  --host 10.77.0.11=9ms --host 10.77.0.12=23ms --host 10.77.0.13=47ms \
  --host 10.77.0.14=118ms --host 10.77.0.15=silent --lifetime 3600 > "$run/hosts.log" 2>&1 &
pids+=($!)
wait_for_line "$run/hosts.log" ready

# The service: the shipped demo data with a node list of the test hosts.
mkdir "$run/service"
cp -a "$top/devservice/data/." "$run/service/"
printf '%s' "上海电信一区-10.77.0.11-1-sh-1,2,3,19-x-0:上海电信二区-10.77.0.12-1-sh-1,19-x-0:\
北京联通一区-10.77.0.13-1-bj-1,2,19-x-0:北京联通二区-10.77.0.13-1-bj-2,19-x-0:\
广州移动专线-10.77.0.14-1-gz-19-x-0:香港国际线路-10.77.0.15-1-hk-3,19-x-0" > "$run/service/nodes.txt"
date +%Y%m%d%H%M%S > "$run/service/stamp.txt"
in_ns "$build/devservice/devservice" --port 0 --data "$run/service" > "$run/service.out" 2>&1 &
pids+=($!)
wait_for_line "$run/service.out" '^[0-9]'
port=$(head -n 1 "$run/service.out")

# The program directory: what the build ships, with settings that point at the service.
mkdir "$run/app"
cp -a "$build/stage/." "$run/app/"
service="127.0.0.1:$port"
sed -i -e "s|^WebHost=.*|WebHost=$service|" -e "s|^SupportSite=.*|SupportSite=$service|" \
  -e "s|^LocationSite=.*|LocationSite=$service|" -e "s|^MessengerSite=.*|MessengerSite=$service|" \
  -e "s|^UpdaterPublicKey=.*|UpdaterPublicKey=$(cat "$top/devservice/data/demo-updater.pub")|" \
  "$run/app/setting.ini"

# A display: the caller's, or a virtual one.
shot=""
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  display=":$((90 + $$ % 9))"
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp > "$run/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY="$display"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  shot=/tmp/larkway-demo.png
  echo "run-demo: no display; the client runs on the virtual display $display."
  echo "run-demo: a screenshot is written to $shot every 2 seconds (view it with any image viewer)."
  ( while sleep 2; do import -window root "$shot" 2>/dev/null || true; done ) &
  pids+=($!)
fi
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$run/xdg}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

echo "run-demo: service on http://$service, test hosts 10.77.0.11-15 (one silent)."
echo "run-demo: demo account: user demo, password demo123."
cd "$run/app"
# The client's debug log is off by default; the demo shows the measured latencies from it.
in_ns env DISPLAY="${DISPLAY:-}" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
  QT_LOGGING_RULES="larkway.debug.debug=true" QT_FORCE_STDERR_LOGGING=1 ./larkway 2> "$run/client.log" &
client=$!
pids+=($client)
tail -n +1 -f "$run/client.log" 2>/dev/null | grep --line-buffered "network check" &
pids+=($!)
status=0
wait "$client" || status=$?
echo "run-demo: the client ended with exit code $status."
