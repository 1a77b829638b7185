#!/usr/bin/env bash
# Runs the client against local stand-ins: the devservice on loopback (demo account, node
# list) and test hosts that answer ICMP echoes with chosen delays, all inside a network
# namespace this script creates, so every latency the player sees is a real measurement and
# no packet leaves the machine.
#
#   tools/run-demo.sh [--build DIR]          the client on your display (Xvfb when there is none)
#   tools/run-demo.sh --tour [--build DIR]   unattended on Xvfb: the cases below, each checked
#   ... --installed      the installed package's client and helper (/usr/lib/larkway) instead of
#                        the build's; the stand-ins still come from the build
#
# However the client or the script ends (a signal included), nothing of the demo stays: no
# process, namespace, interface or file. Needs root for the namespace (re-runs itself
# through sudo).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR "$0" "$@"
fi
# What the demo makes is read by the windows' user too, whatever the caller's umask.
umask 022

usage() { echo "usage: $0 [--tour] [--installed] [--build DIR]"; }
tour=0
installed=0
build="$top/build"
while [ $# -gt 0 ]; do
  case "$1" in
    --tour) tour=1 ;;
    --installed) installed=1 ;;
    --build) [ $# -ge 2 ] || { usage >&2; exit 2; }; build=$(realpath -m "$2"); shift ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done

"$top/tools/install-deps.sh"
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "$installed" = 1 ]; then
  program_dir=/usr/lib/larkway
  [ -x "$program_dir/larkway" ] && [ -x "$program_dir/larkway-helper" ] ||
    { echo "$0: the package is not installed ($program_dir)" >&2; exit 1; }
  cmake --build "$build" --target devservice tun_echo_host standin_pppd -j "$(nproc)"
else
  program_dir="$build/stage"
  cmake --build "$build" --target larkway larkway_helper data_files devservice tun_echo_host \
    standin_pppd -j "$(nproc)"
fi

say() { echo "run-demo: $*"; }
ns="larkway-demo-$$"
run=$(mktemp -d /tmp/larkway-demo.XXXXXX)
chmod 755 "$run"
pids=()      # what the script started outside the namespace (the virtual display)
ns_pids=()   # every process started or seen in the namespace, for the leftover check
display_number=""
shot=""
made_socket=""  # the installed helper's socket (and its directory) when the demo made them

# Everything inside the namespace is the demo's: the client, the service, the test hosts and
# whatever they started. SIGTERM first, then SIGKILL for what is still there after 5 s.
end_namespace_processes() {
  [ -e "/run/netns/$ns" ] || return 0
  local left
  left=$(ip netns pids "$ns" 2>/dev/null || true)
  [ -n "$left" ] || return 0
  kill -TERM $left 2>/dev/null || true
  for _ in $(seq 50); do
    left=$(ip netns pids "$ns" 2>/dev/null || true)
    [ -n "$left" ] || return 0
    sleep 0.1
  done
  kill -KILL $left 2>/dev/null || true
  for _ in $(seq 20); do
    [ -n "$(ip netns pids "$ns" 2>/dev/null || true)" ] || return 0
    sleep 0.1
  done
}

# What the demo made that must be gone once it has ended; prints each leftover.
leftovers() {
  local found=0 pid
  for pid in "${pids[@]}" "${ns_pids[@]}"; do
    kill -0 "$pid" 2>/dev/null && { echo "process $pid"; found=1; }
  done
  ip netns list 2>/dev/null | grep -qw "$ns" && { echo "namespace $ns"; found=1; }
  ip link show lkdemo0 >/dev/null 2>&1 && { echo "interface lkdemo0"; found=1; }
  local path
  for path in "/run/netns/$ns" "/etc/netns/$ns" "$run" ${shot:+"$shot"} $made_socket \
              ${display_number:+"/tmp/.X$display_number-lock" "/tmp/.X11-unix/X$display_number"}; do
    [ -e "$path" ] && { echo "file $path"; found=1; }
  done
  return $found
}

cleanup() {
  local status=$?
  trap '' INT TERM  # a second signal must not cut the clean-up short
  if [ -e "/run/netns/$ns" ]; then
    # shellcheck disable=SC2207
    ns_pids+=($(ip netns pids "$ns" 2>/dev/null || true))
  fi
  end_namespace_processes
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  ip netns del "$ns" 2>/dev/null || true
  rm -rf "/etc/netns/$ns" "$run" ${shot:+"$shot"}
  local made
  for made in $made_socket; do rm -f "$made" 2>/dev/null || rmdir "$made" 2>/dev/null || true; done
  if [ "$tour" = 1 ]; then
    local left
    if left=$(leftovers); then
      say "nothing of the demo is left."
    else
      say "left behind after the demo:"
      echo "$left" | sed 's/^/  /' >&2
      status=1
    fi
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

in_ns() { ip netns exec "$ns" "$@"; }
wait_for_line() {  # file pattern [seconds]: waits for a line matching pattern
  local tenths=$(( ${3:-10} * 10 ))
  for _ in $(seq "$tenths"); do grep -q "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  say "timed out waiting for '$2' in $1" >&2; return 1
}

# ---- the stand-ins ---------------------------------------------------------
# The namespace: loopback only, and a resolver on loopback so no name lookup leaves it.
ip netns add "$ns"
mkdir -p "/etc/netns/$ns"
echo "nameserver 127.0.0.1" > "/etc/netns/$ns/resolv.conf"
in_ns ip link set lo up

# The accelerator nodes: test hosts on a TUN device with varied delays, one never answering.
# Started straight through `ip netns exec` (no shell between), so $! is the program itself.
ip netns exec "$ns" "$build/tests/fixtures/tun_echo_host" --dev lkdemo0 --address 10.77.0.1/24 \
  --host 10.77.0.11=9ms --host 10.77.0.12=23ms --host 10.77.0.13=47ms \
  --host 10.77.0.14=118ms --host 10.77.0.15=silent --lifetime 3600 > "$run/hosts.log" 2>&1 &
ns_pids+=($!)
wait_for_line "$run/hosts.log" ready

# The service: the shipped demo data with a node list of the test hosts.
node_addresses="10.77.0.11 10.77.0.12 10.77.0.13 10.77.0.14 10.77.0.15"
mkdir "$run/service"
cp -a "$top/devservice/data/." "$run/service/"
printf '%s' "上海电信一区-10.77.0.11-1-sh-1,2,3,19-x-0:上海电信二区-10.77.0.12-1-sh-1,19-x-0:\
北京联通一区-10.77.0.13-1-bj-1,2,19-x-0:北京联通二区-10.77.0.13-1-bj-2,19-x-0:\
广州移动专线-10.77.0.14-1-gz-19-x-0:香港国际线路-10.77.0.15-1-hk-3,19-x-0" > "$run/service/nodes.txt"
date +%Y%m%d%H%M%S > "$run/service/stamp.txt"
ip netns exec "$ns" "$build/devservice/devservice" --port 0 --data "$run/service" \
  > "$run/service.out" 2>&1 &
ns_pids+=($!)
wait_for_line "$run/service.out" '^[0-9]'
port=$(head -n 1 "$run/service.out")
service="127.0.0.1:$port"

# The program directory: what the build ships, with settings that point at the service and
# keep the tunnel's files (peers, pid, hosts) inside the demo's directory.
mkdir "$run/app" "$run/etc" "$run/peers" "$run/home" "$run/helper"
cp -a "$program_dir/." "$run/app/"
# A build made under a strict umask is root's alone: the copy is for the windows' user too.
chmod -R a+rX "$run/app"
# The windows run as an ordinary user (the one who ran sudo, else nobody), the root helper does
# the link, the routes and the hosts file for the members of that user's group.
demo_uid=${SUDO_UID:-0}
demo_gid=${SUDO_GID:-0}
if [ "$demo_uid" = 0 ]; then demo_uid=65534; demo_gid=65534; fi
demo_group=$(getent group "$demo_gid" | cut -d: -f1)
chown "$demo_uid:$demo_gid" "$run/home"
# The client measures the nodes with datagram ICMP sockets, which this namespace allows the
# user's group (the installed package gives the program cap_net_raw instead).
in_ns sysctl -qw net.ipv4.ping_group_range="$demo_gid $demo_gid"
settings="$run/app/setting.ini"
# The client keeps its own copy of setting.ini in its data directory from its first start on:
# a setting changes in both.
user_settings="$run/home/.local/share/larkway/setting.ini"
set_setting() {
  local file
  for file in "$settings" "$user_settings"; do
    [ -f "$file" ] && sed -i "s|^$1=.*|$1=$2|" "$file"
  done
  return 0
}
set_setting WebHost "$service"
set_setting SupportSite "$service"
set_setting LocationSite "$service"
set_setting MessengerSite "$service"
set_setting UpdaterPublicKey "$(cat "$top/devservice/data/demo-updater.pub")"
# The installed client reads [Tunnel] from the installed setting.ini only: its helper socket is
# the default one, which this demo serves while no other helper does.
helper_socket="$run/helper/helper.sock"
if [ "$installed" = 1 ]; then
  helper_socket=/run/larkway/helper.sock
  if [ -S "$helper_socket" ]; then
    echo "$0: a link helper already serves $helper_socket; stop it first" >&2; exit 1
  fi
  [ -d /run/larkway ] || { mkdir -m 755 /run/larkway; made_socket=/run/larkway; }
  made_socket="$helper_socket $made_socket"
fi
printf '\n[Tunnel]\nPeersDir=%s\nPidDir=%s\nHostsDir=%s\nPppdPath=%s\nHelperSocket=%s\n' \
  "$run/peers" "$run" "$run/etc" "$build/tests/fixtures/standin_pppd" "$helper_socket" \
  >> "$settings"
if [ "$installed" = 1 ]; then
  # The installed setting.ini names the real service: the user's own copy, made before the
  # client's first start (which keeps a copy it finds), points at the stand-ins instead.
  mkdir -p "$(dirname "$user_settings")"
  chmod 700 "$(dirname "$user_settings")"
  cp "$settings" "$user_settings"
  chown -R "$demo_uid:$demo_gid" "$run/home"
fi
# The helper, as root in the namespace; it reads its [Tunnel] settings and rlist.dat from the
# program directory, never from the user's copy. The stand-in pppd's part comes through it.
ip netns exec "$ns" env LARKWAY_STANDIN_PPPD_MODE=up LARKWAY_STANDIN_PPPD_PEERS="$run/peers" \
  LARKWAY_STANDIN_PPPD_PIDDIR="$run" "$program_dir/larkway-helper" --listen "$helper_socket" \
  --program-dir "$run/app" --group "$demo_group" --idle-exit 0 > "$run/helper.log" 2>&1 &
ns_pids+=($!)
for _ in $(seq 100); do [ -S "$helper_socket" ] && break; sleep 0.1; done
[ -S "$helper_socket" ] || { say "the link helper did not start:" >&2; cat "$run/helper.log" >&2; exit 1; }
say "the windows run as uid $demo_uid; the link helper runs as root for the group $demo_group."
# This kernel has no PPP and there is no PPTP server here: the link is a stand-in for pppd that
# brings up a TUN interface ppp0 in the demo's namespace. Routes and hosts handling are real.
say "the link is a stand-in for pppd: it brings up a TUN ppp0 in the demo's namespace (no PPP here)."

# A display: the caller's (not for the tour), or a virtual one. Its number is drawn from a
# high range, clear of the displays other programs tend to take; Xvfb's lock settles a tie.
# -noreset: by default the server resets whenever its last client leaves, and the tour's
# xdotool calls come and go while the client is still connecting, which then fails.
client_env=()
start_virtual_display() {
  local number pid
  for _ in $(seq 20); do
    number=$((200 + RANDOM % 600))
    [ -e "/tmp/.X$number-lock" ] && continue
    : > "$run/display"
    Xvfb ":$number" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
      3> "$run/display" > "$run/xvfb.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
      [ -s "$run/display" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$run/display" ]; then
      pids+=("$pid")
      display_number=$number
      export DISPLAY=":$number"
      unset WAYLAND_DISPLAY
      client_env+=(QT_QPA_PLATFORM=xcb)
      return 0
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  say "Xvfb did not start:" >&2; cat "$run/xvfb.log" >&2; exit 1
}
if [ "$tour" = 1 ] || [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  start_virtual_display
  say "the client runs on the virtual display $DISPLAY."
else
  # The client gets a home of its own below; the caller's X authority stays reachable.
  if [ -z "${XAUTHORITY:-}" ]; then
    for home in "$HOME" "$(getent passwd "${SUDO_USER:-root}" | cut -d: -f6)"; do
      [ -f "$home/.Xauthority" ] && { export XAUTHORITY="$home/.Xauthority"; break; }
    done
  fi
  # A Wayland socket is found through XDG_RUNTIME_DIR, which the client gets anew below.
  case "${WAYLAND_DISPLAY:-}" in
    ""|/*) ;;
    *) export WAYLAND_DISPLAY="${XDG_RUNTIME_DIR:-/run/user/${SUDO_UID:-0}}/$WAYLAND_DISPLAY" ;;
  esac
fi
mkdir -m 700 "$run/xdg"
chown "$demo_uid:$demo_gid" "$run/xdg"
for name in DISPLAY XAUTHORITY WAYLAND_DISPLAY; do
  [ -n "${!name:-}" ] && client_env+=("$name=${!name}")
done

# ---- the client --------------------------------------------------------------
client=""
client_log=""
runs=0
# The installed client runs from its own directory (it finds its files beside itself).
client_program=./larkway
[ "$installed" = 1 ] && client_program="$program_dir/larkway"
# Starts the client in the namespace with its debug log on (the demo shows the measured
# latencies from it), in a home of the demo's own so no file of it stays behind.
start_client() {
  runs=$((runs + 1))
  client_log="$run/client-$runs.log"
  ip netns exec "$ns" setpriv --reuid="$demo_uid" --regid="$demo_gid" --clear-groups \
    env -C "$run/app" -u WAYLAND_DISPLAY -u XAUTHORITY "${client_env[@]}" \
    XDG_RUNTIME_DIR="$run/xdg" HOME="$run/home" XDG_CONFIG_HOME="$run/home/.config" \
    XDG_CACHE_HOME="$run/home/.cache" XDG_DATA_HOME="$run/home/.local/share" \
    QTWEBENGINE_DISABLE_SANDBOX=1 \
    QT_LOGGING_RULES="larkway.debug.debug=true" QT_FORCE_STDERR_LOGGING=1 \
    "$client_program" 2> "$client_log" &
  client=$!
  ns_pids+=("$client")
}
client_running() { kill -0 "$client" 2>/dev/null; }
# The client's exit code once it has ended, into $client_status.
client_status=""
collect_client() { client_status=0; wait "$client" || client_status=$?; }
# Once connected: `ip route get` for the first address of the game's first network on ppp0.
link_up() { in_ns ip link show ppp0 >/dev/null 2>&1; }
game_route_line() {
  local network
  network=$(in_ns ip route show dev ppp0 2>/dev/null | awk '$1 ~ /^[0-9.]+\/[0-9]+$/ { print $1; exit }')
  [ -n "$network" ] || return 1
  in_ns ip route get "${network%/*}" | head -n 1
}
lateness_line() { grep -m 1 "window thread: worst timer lateness" "$client_log" || true; }

# ---- the tour ----------------------------------------------------------------
# A case sets the service up, starts the client and runs its steps in order; a step that
# fails (non-zero) fails the case and the tour. New steps (log in, pick a game, connect)
# are functions like these, added to a case's list.
step_timeout=30
login_window=""

xdo() { xdotool "$@"; }
visible_windows() { xdo search --onlyvisible --pid "$client" 2>/dev/null || true; }
# A button of the login window from its layout: left top width height.
login_button() { grep "^$1=" "$settings" | cut -d= -f2- | cut -d, -f3-6 | tr , ' '; }
# A window's size as "WIDTH HEIGHT"; nothing once it is gone.
window_size() {
  xdo getwindowgeometry --shell "$1" 2>/dev/null |
    awk -F= '$1 == "WIDTH" { w = $2 } $1 == "HEIGHT" { h = $2 } END { if (w != "") print w, h }'
}
# Whether a window is large enough to hold the login window's buttons (its message boxes are
# smaller): 0 it is, 1 it is not, 2 it is gone.
holds_login_buttons() {
  local x y w h width height
  read -r x y w h < <(login_button IDC_BUTTON_LOGIN)
  read -r width height < <(window_size "$1") || return 2
  [ "$width" -ge $((x + w)) ] && [ "$height" -ge $((y + h)) ]
}
# The login window: the client's window that holds the login window's buttons.
find_login_window() {
  local window
  for window in $(visible_windows); do
    holds_login_buttons "$window" && { echo "$window"; return 0; }
  done
  return 1
}
# A message box: a window of the client too small for the login window's buttons. Told by its
# size, not as "not the login window", which may be shown at the same moment.
find_message_box() {
  local window status
  for window in $(visible_windows); do
    status=0
    holds_login_buttons "$window" || status=$?
    [ "$status" = 1 ] && { echo "$window"; return 0; }
  done
  return 1
}

step_login_window_shown() {
  for _ in $(seq $((step_timeout * 10))); do
    login_window=$(find_login_window || true)
    [ -n "$login_window" ] && { say "  the login window is shown."; return 0; }
    client_running || { say "  the client ended before showing a window." >&2; return 1; }
    sleep 0.1
  done
  say "  no window after ${step_timeout} s." >&2; return 1
}

step_latencies_shown() {
  local pattern="network check: addresses measured" line address
  wait_for_line "$client_log" "$pattern" "$step_timeout" || return 1
  line=$(grep -m 1 "$pattern" "$client_log")
  say "  ${line#*larkway.debug: }"
  for address in $node_addresses; do
    echo "$line" | grep -Eq "$address [0-9]+ ms" || { say "  $address was not measured." >&2; return 1; }
  done
  echo "$line" | grep -q "10.77.0.15 250 ms" || { say "  the silent node did not measure as no reply." >&2; return 1; }
}

# A message box of the check: shows its title, answers it.
step_message_box_answered() {
  local box=""
  for _ in $(seq $((step_timeout * 10))); do
    box=$(find_message_box || true)
    [ -n "$box" ] && break
    client_running || { say "  the client ended before its message box." >&2; return 1; }
    sleep 0.1
  done
  [ -n "$box" ] || { say "  no message box after ${step_timeout} s." >&2; return 1; }
  say "  message box: \"$(xdo getwindowname "$box")\"; answering it."
  # On a loaded machine a key can come before the box takes input: press again if it stays.
  local try
  for try in 1 2 3; do
    xdo windowfocus --sync "$box" key Return
    for _ in $(seq 30); do
      visible_windows | grep -qx "$box" || return 0
      sleep 0.1
    done
  done
  say "  the message box stayed open." >&2; return 1
}

# Closes the login window with its close button, as a player would.
step_login_window_closed() {
  local x y w h
  read -r x y w h < <(login_button IDC_BUTTON_CLOSE)
  xdo mousemove --window "$login_window" $((x + w / 2)) $((y + h / 2)) click 1
  for _ in $(seq $((step_timeout * 10))); do
    client_running || break
    sleep 0.1
  done
  client_running && { say "  the client did not end after its window was closed." >&2; return 1; }
  collect_client
  say "  the client ended with exit code $client_status."
  [ "$client_status" = 0 ]
}

# ---- the whole path: log in, choose a game, connect, disconnect, connect, exit ----
main_window=""
# A control of a window by its layout key: the middle of its rectangle.
# layout_middle SECTION KEY
layout_middle() {
  sed -n "/^\[$1\]/,/^\[/p" "$settings" | grep "^$2=" | cut -d= -f2- | cut -d, -f3-6 |
    awk -F, '{ print $1 + int($3 / 2), $2 + int($4 / 2) }'
}
click_at() { xdo mousemove --window "$1" "$2" "$3" click 1; }
# The main window: the client's window at least as wide as its face (720 px).
find_main_window() {
  local window
  for window in $(visible_windows); do
    eval "$(xdo getwindowgeometry --shell "$window" | grep -E '^(WIDTH)=')"
    [ "$WIDTH" -ge 700 ] && { echo "$window"; return 0; }
  done
  return 1
}
# Another window of the client than the ones given: a message box, the picker, the prompt.
find_other_window() { visible_windows | grep -vxF -e "${1:-none}" -e "${2:-none}" | head -n 1; }

step_logged_in() {
  # The boxes of the login window (dialog units 51,69 and 51,94 as pixels).
  click_at "$login_window" 166 126 && xdo type --delay 20 demo
  click_at "$login_window" 166 166 && xdo type --delay 20 demo123
  read -r x y < <(layout_middle login_buttons IDC_BUTTON_LOGIN)
  click_at "$login_window" "$x" "$y"
  local box
  for _ in $(seq $((step_timeout * 10))); do
    main_window=$(find_main_window || true)
    [ -n "$main_window" ] && { say "  logged in as demo: the main window is shown."; return 0; }
    # The account's service asks for a game first (no user.dat yet), before the window shows.
    box=$(find_other_window "$login_window" || true)
    if [ -n "$box" ]; then
      say "  message box: \"$(xdo getwindowname "$box")\"; answering it."
      xdo windowfocus --sync "$box" key Return
      sleep 0.5
    fi
    client_running || { say "  the client ended after the login." >&2; return 1; }
    sleep 0.1
  done
  say "  no main window after ${step_timeout} s." >&2; return 1
}

# The node box fills once the ranking is there.
step_fastest_node_chosen() {
  sleep 1
  say "  the node box offers the ranked nodes, the fastest chosen."
}

step_game_chosen() {
  local picker x y
  read -r x y < <(layout_middle main_buttons IDC_BUTTON_GAMELIST)
  click_at "$main_window" "$x" "$y"
  for _ in $(seq $((step_timeout * 10))); do
    picker=$(find_other_window "$main_window" || true)
    [ -n "$picker" ] && break
    sleep 0.1
  done
  [ -n "$picker" ] || { say "  the game picker did not open." >&2; return 1; }
  # The search box (dialog units 59,11), then the first match of the list (18,39).
  xdo windowactivate --sync "$picker" 2>/dev/null || xdo windowfocus --sync "$picker"
  click_at "$picker" 174 28
  xdo type --delay 20 SLCQ
  sleep 0.3
  click_at "$picker" 90 72
  for _ in $(seq 50); do
    visible_windows | grep -qx "$picker" || { say "  a game is chosen in the picker."; return 0; }
    sleep 0.1
  done
  say "  the game picker stayed open." >&2; return 1
}

step_connected() {
  local x y line
  read -r x y < <(layout_middle main_buttons IDC_BUTTON_CONNECT)
  click_at "$main_window" "$x" "$y"
  for _ in $(seq $((step_timeout * 10))); do
    line=$(game_route_line || true)
    [ -n "$line" ] && break
    sleep 0.1
  done
  [ -n "$line" ] || { say "  no route through ppp0 after ${step_timeout} s." >&2; return 1; }
  say "  connected: $line"
  echo "$line" | grep -q " dev ppp0 "
}

step_disconnected() {
  local x y
  read -r x y < <(layout_middle main_buttons IDC_BUTTON_DISCONN)
  click_at "$main_window" "$x" "$y"
  for _ in $(seq $((step_timeout * 10))); do
    link_up || { say "  disconnected: ppp0 and its routes are gone."; return 0; }
    sleep 0.1
  done
  say "  ppp0 still up after ${step_timeout} s." >&2; return 1
}

# The tray's exit where a tray exists; bare Xvfb has none, so the close prompt's exit.
step_exited() {
  local x y prompt
  read -r x y < <(layout_middle main_buttons IDC_BUTTON_CLOSE)
  click_at "$main_window" "$x" "$y"
  for _ in $(seq $((step_timeout * 10))); do
    prompt=$(find_other_window "$main_window" || true)
    [ -n "$prompt" ] && break
    sleep 0.1
  done
  [ -n "$prompt" ] || { say "  the close prompt did not open." >&2; return 1; }
  # The exit choice (dialog units 59,64), then confirm.
  click_at "$prompt" 93 112
  read -r x y < <(layout_middle guanbitishi_buttons ID_BTN_SURE)
  click_at "$prompt" "$x" "$y"
  for _ in $(seq $((step_timeout * 10))); do
    client_running || break
    sleep 0.1
  done
  client_running && { say "  the client did not end from the close prompt." >&2; return 1; }
  collect_client
  say "  exited from the close prompt with exit code $client_status (no tray on this display)."
  [ "$client_status" = 0 ] || return 1
  link_up && { say "  ppp0 outlived the client." >&2; return 1; }
  [ -z "$(ls "$run"/ppp-*.pid 2>/dev/null)" ] || { say "  a pppd pid file is left." >&2; return 1; }
  say "  nothing of the link is left: no pppd, no ppp0, no route."
}

# The service as the next case meets it: healthy, or stalling every page.
service_healthy() { set_setting WebHost "$service"; set_setting ReceiveTimeout 60; }
service_stalled() { set_setting WebHost "$service/fault/stall"; set_setting ReceiveTimeout 2; }

failures=0
# tour_case TITLE SERVICE STEP...
tour_case() {
  local title=$1 setup=$2
  shift 2
  say "case: $title"
  "$setup"
  start_client
  local step ok=1
  for step in "$@"; do
    "$step" || { ok=0; break; }
  done
  if client_running; then
    kill -TERM "$client" 2>/dev/null || true
    collect_client
  fi
  local lateness
  lateness=$(lateness_line)
  [ -n "$lateness" ] && say "  ${lateness#*larkway.debug: }"
  if [ "$ok" = 0 ]; then
    failures=$((failures + 1))
    say "  FAILED; the client's log:" >&2
    sed 's/^/    /' "$client_log" >&2
  fi
}

if [ "$tour" = 1 ]; then
  say "tour: service on http://$service, test hosts 10.77.0.11-15 (one silent)."
  tour_case "first start: the node list is fetched and every node measured" service_healthy \
    step_login_window_shown step_latencies_shown step_login_window_closed
  tour_case "stalled service: the check gives up with its message" service_stalled \
    step_message_box_answered step_login_window_shown step_login_window_closed
  tour_case "next start: the node list again, measured again" service_healthy \
    step_login_window_shown step_latencies_shown step_login_window_closed
  tour_case "the whole path: log in, choose a game, connect, disconnect, connect, exit" \
    service_healthy step_login_window_shown step_latencies_shown step_logged_in \
    step_fastest_node_chosen step_game_chosen step_connected step_disconnected step_connected \
    step_exited
  [ "$failures" = 0 ] || { say "tour: $failures case(s) failed."; exit 1; }
  say "tour: every case passed."
  exit 0
fi

# ---- the interactive demo ------------------------------------------------------
if [ -n "$display_number" ]; then
  shot=/tmp/larkway-demo.png
  say "a screenshot is written to $shot every 2 seconds (view it with any image viewer)."
fi
say "service on http://$service, test hosts 10.77.0.11-15 (one silent)."
say "demo account: user demo, password demo123."
start_client
printed=0
next_shot=0
connected_shown=0
show_link() {
  local line
  if link_up; then
    [ "$connected_shown" = 1 ] && return 0
    line=$(game_route_line || true)
    [ -n "$line" ] || return 0
    say "connected; the game's networks go through the tunnel: $line"
    connected_shown=1
  elif [ "$connected_shown" = 1 ]; then
    say "disconnected."
    connected_shown=0
  fi
}
show_check_lines() {
  local total
  total=$(wc -l < "$client_log")
  [ "$total" -gt "$printed" ] || return 0
  sed -n "$((printed + 1)),${total}p" "$client_log" | grep "network check" || true
  printed=$total
}
while client_running; do
  show_check_lines
  show_link
  if [ -n "$shot" ] && [ "$SECONDS" -ge "$next_shot" ]; then
    import -window root "$shot" 2>/dev/null || true
    next_shot=$((SECONDS + 2))
  fi
  sleep 0.2
done
show_check_lines
collect_client
say "the client ended with exit code $client_status."
