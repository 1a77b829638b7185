#!/usr/bin/env bash
# Builds the Debian package (tools/build-deb.sh), installs it on this machine with apt-get, checks
# what it installed and set up, runs the helper's socket, then removes and purges the package and
# checks that nothing of it remains. While installed, the demo's tour runs against it
# (tools/run-demo.sh --tour --installed; its stand-ins come from the build in build/). Needs root
# (re-runs itself through sudo); refuses to run where larkway is already installed or its group
# exists. Exits 0 only when every check held.
#   tools/test-deb.sh [--build DIR] [--deb FILE] [--demo-build DIR | --no-tour]
#     --build       the package's build directory (build-deb/)
#     --deb         test a package already built
#     --existing    package the build in --build DIR as it is configured (tools/build-deb.sh)
#     --demo-build  the build the tour's stand-ins come from (build/)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

usage() { echo "usage: $0 [--build DIR [--existing]] [--deb FILE] [--demo-build DIR | --no-tour]"; }
build_dir=build-deb
deb=""
existing=()
demo_build=build
tour=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build) [ $# -ge 2 ] || { usage >&2; exit 2; }; build_dir=$2; shift ;;
    --deb) [ $# -ge 2 ] || { usage >&2; exit 2; }; deb=$(realpath "$2"); shift ;;
    --demo-build) [ $# -ge 2 ] || { usage >&2; exit 2; }; demo_build=$2; shift ;;
    --no-tour) tour=0 ;;
    --existing) existing=(--existing) ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done
if [ "$(id -u)" -ne 0 ]; then
  again=(--build "$build_dir" "${existing[@]}" --demo-build "$demo_build")
  [ -z "$deb" ] || again+=(--deb "$deb")
  [ "$tour" = 1 ] || again+=(--no-tour)
  exec sudo "$0" "${again[@]}"
fi

program_dir=/usr/lib/larkway
socket=/run/larkway/helper.sock
# Every place the package or its scripts may write, besides the group files.
watched=(/usr/lib/larkway /usr/bin/larkway /usr/share/applications /usr/share/icons/hicolor
         /usr/lib/systemd/system /etc/systemd/system /var/lib/systemd/deb-systemd-helper-enabled
         /var/lib/systemd/deb-systemd-helper-masked /run/larkway)

installed() { dpkg-query -W -f='${Status}' larkway 2>/dev/null | grep -qv 'not-installed'; }
if installed; then echo "$0: larkway is installed here already; not touching it" >&2; exit 1; fi
if getent group larkway >/dev/null; then
  echo "$0: the group larkway exists already; its creation could not be checked" >&2; exit 1
fi

work=$(mktemp -d)
helper_pid=""
client_pid=""
netns=""
cleanup() {
  local pid
  for pid in $helper_pid $client_pid; do kill -KILL "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  if [ -n "$netns" ]; then
    for pid in $(ip netns pids "$netns" 2>/dev/null); do kill -KILL "$pid"; done
    ip netns del "$netns" 2>/dev/null
  fi
  if installed; then
    echo "==== leaving nothing behind: purging larkway"
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq larkway >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; failures=$((failures + 1)); fi
}

# The paths under the watched places (the caches the icon and desktop triggers rebuild are the
# system's, not the package's) and the group's entries.
snapshot() {
  local roots=() r
  for r in "${watched[@]}"; do if [ -e "$r" ] || [ -L "$r" ]; then roots+=("$r"); fi; done
  { [ ${#roots[@]} -eq 0 ] || find "${roots[@]}" -xdev \
      ! -name icon-theme.cache ! -name mimeinfo.cache
    grep -h '^larkway:' /etc/group /etc/gshadow | sed 's/^/group entry: /'
  } | sort || true
}

if [ -z "$deb" ]; then
  echo "==== building the package"
  deb=$(tools/build-deb.sh --build "$build_dir" "${existing[@]}" | tail -n 1)
fi
echo "==== package: $deb"
dpkg-deb --info "$deb" | sed -n '/Depends:/p'

# The package's own paths, and which of them the machine had before (/usr, /usr/bin, ...).
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's,^\./,/,' -e 's,/$,,' -e '/^$/d' | sort \
  > "$work/deb-paths"
# Directories the package brings are everyone's to enter, whatever umask built it.
closed_dirs=$(dpkg-deb --fsys-tarfile "$deb" | tar -tv |
  awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { printf "%s %s ", $1, $NF }')
check "every directory of the package is mode 755${closed_dirs:+: $closed_dirs}" test -z "$closed_dirs"
exists() { while read -r p; do if [ -e "$p" ] || [ -L "$p" ]; then echo "$p"; fi; done; }
exists < "$work/deb-paths" > "$work/deb-paths-present-before"
snapshot > "$work/before"

echo "==== installing"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb"

# ---- what the package installed ----
dpkg -L larkway | sed -e '/^\/\.$/d' | sort > "$work/dpkg-list"
check "dpkg -L lists exactly the package's files" diff -u "$work/deb-paths" "$work/dpkg-list"
snapshot > "$work/after"
comm -13 "$work/before" "$work/after" > "$work/new"
comm -23 "$work/deb-paths" "$work/deb-paths-present-before" > "$work/deb-new"
# Beside the package's files only its scripts' work may appear: the group and the socket's
# enablement.
unexplained() {
  comm -23 "$work/new" "$work/deb-new" |
    grep -v -E '^(group entry: larkway:|/etc/systemd/system/|/var/lib/systemd/deb-systemd-helper-)' |
    grep -v -E '^/run/larkway(/helper\.sock)?$' || true
}
check "nothing but the package's files and its set-up appeared: $(unexplained | tr '\n' ' ')" \
  test -z "$(unexplained)"

expected_files=(
  "$program_dir 755" "$program_dir/larkway 755" "$program_dir/larkway-helper 755" "$program_dir/setting.ini 644"
  "$program_dir/glist.dat 644" "$program_dir/rlist.dat 644" "$program_dir/image 755"
  "/usr/lib/systemd/system/larkway-helper.socket 644"
  "/usr/lib/systemd/system/larkway-helper.service 644"
  "/usr/share/applications/larkway.desktop 644")
for side in 48 64 128 256; do
  expected_files+=("/usr/share/icons/hicolor/${side}x${side}/apps/larkway.png 644")
done
for entry in "${expected_files[@]}"; do
  path=${entry% *} mode=${entry##* }
  check "$path is there, root's, mode $mode" \
    test "$(stat -c '%U:%G %a' "$path" 2>/dev/null)" = "root:root $mode"
done
check "the skin pictures are installed" \
  test -n "$(find "$program_dir/image" -name '*.png' -print -quit)"
writable=$(while read -r p; do
  if [ ! -L "$p" ]; then
    find "$p" -maxdepth 0 \( ! -user root -o ! -group root -o -perm /022 \) -print
  fi
done < "$work/deb-new")
check "every installed path is root's and writable by root alone${writable:+: $writable}" \
  test -z "$writable"
check "/usr/bin/larkway leads to the program" \
  test "$(readlink /usr/bin/larkway)" = ../lib/larkway/larkway -a \
       "$(readlink -f /usr/bin/larkway)" = "$program_dir/larkway"
png_side() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3 * 256 + $4 "x" $7 * 256 + $8}'; }
for side in 48 64 128 256; do
  check "the ${side}x${side} icon is ${side} pixels square" \
    test "$(png_side "/usr/share/icons/hicolor/${side}x${side}/apps/larkway.png")" = "${side}x${side}"
done
desktop=/usr/share/applications/larkway.desktop
for line in 'Exec=larkway' 'Icon=larkway' 'Name=Larkway' 'Categories=Network;Game;'; do
  check "the desktop entry says $line" grep -qxF "$line" "$desktop"
done

# ---- what its scripts set up ----
gid=$(getent group larkway | cut -d: -f3 || true)
check "the group larkway exists as a system group (gid ${gid:-none})" \
  test -n "$gid" -a "${gid:-1000}" -lt 1000
check "the client has cap_net_raw (getcap: $(getcap "$program_dir/larkway"))" \
  grep -q 'cap_net_raw[=+]ep' <(getcap "$program_dir/larkway")
check "the helper's socket is enabled" \
  test -L /etc/systemd/system/sockets.target.wants/larkway-helper.socket
if command -v systemd-analyze >/dev/null; then
  check "systemd finds nothing wrong in the units" systemd-analyze verify \
    /usr/lib/systemd/system/larkway-helper.socket /usr/lib/systemd/system/larkway-helper.service
fi

# ---- the installed client as an ordinary user ----
# In a namespace of its own with only loopback, so that its service requests go nowhere; the
# user nobody with a home in the work directory. It must keep running until told to end.
netns=larkway-deb-$$
home=$work/home
mkdir -p "$home/runtime" && chmod 711 "$work" && chmod 700 "$home/runtime"
chown -R 65534:65534 "$home"
ip netns add "$netns" && ip -n "$netns" link set lo up
ip netns exec "$netns" setpriv --reuid 65534 --regid 65534 --clear-groups \
  env -i HOME="$home" XDG_RUNTIME_DIR="$home/runtime" PATH=/usr/bin:/bin \
  QT_QPA_PLATFORM=offscreen larkway > "$work/client.log" 2>&1 &
client_pid=$!
sleep 6
running=no
kill -0 "$client_pid" 2>/dev/null && running=yes
kill -TERM "$client_pid" 2>/dev/null || true
client_status=0
wait "$client_pid" || client_status=$?
client_pid=""
check "the installed client runs as an ordinary user until told to end" test "$running" = yes
check "it ends with status 0 on SIGTERM (status $client_status)" test "$client_status" = 0
check "it starts from its data directory, seeded from the installed files" \
  test -f "$home/.local/share/larkway/setting.ini"
[ "$client_status" = 0 ] || sed 's/^/  client: /' "$work/client.log"
for pid in $(ip netns pids "$netns"); do kill -KILL "$pid"; done
ip netns del "$netns"
netns=""

# ---- the helper's socket ----
check_socket() {
  check "$socket is a socket of root:larkway, mode 660" \
    test -S "$socket" -a "$(stat -c '%U:%G %a' "$socket" 2>/dev/null)" = "root:larkway 660"
  check "/run/larkway is root's, mode 755" \
    test "$(stat -c '%U:%G %a' /run/larkway 2>/dev/null)" = "root:root 755"
}
if [ -d /run/systemd/system ]; then
  echo "==== systemd runs: the package started the socket"
  check "the socket unit is active" systemctl --quiet is-active larkway-helper.socket
  check_socket
elif timeout 5 "$program_dir/larkway-helper" --help 2>&1 | grep -q -- '--listen'; then
  echo "==== no systemd: the helper listens by itself, as the socket unit would have it"
  [ -d /run/larkway ] || mkdir -m 0755 /run/larkway
  "$program_dir/larkway-helper" --listen "$socket" &
  helper_pid=$!
  for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
  check_socket
  kill -TERM "$helper_pid"
  stopped=no
  for _ in $(seq 50); do kill -0 "$helper_pid" 2>/dev/null || { stopped=yes; break; }; sleep 0.1; done
  check "the helper ends on SIGTERM within 5 s" test "$stopped" = yes
  [ "$stopped" = yes ] || kill -KILL "$helper_pid"
  wait "$helper_pid" 2>/dev/null || true
  helper_pid=""
  # Not a failure: the next start replaces a stale socket, and removal takes it. It goes now,
  # as it would look like a running helper to the demo.
  if [ -e "$socket" ]; then
    echo "note: the helper left $socket behind when it ended"
    rm -f "$socket"
  fi
else
  echo "==== SKIPPED the helper's socket: no systemd here and larkway-helper has no --listen yet"
fi

# ---- the demo's tour against the installed client and helper ----
if [ "$tour" = 1 ]; then
  echo "==== the demo's tour against the installed package"
  check "the demo's tour passes with the installed client and helper" \
    tools/run-demo.sh --tour --installed --build "$demo_build"
fi

# ---- an upgrade over itself: new files lose the capability, the scripts must give it again ----
echo "==== reinstalling"
DEBIAN_FRONTEND=noninteractive apt-get install --reinstall -y -qq "$deb"
check "after a reinstall the client has cap_net_raw again" \
  grep -q 'cap_net_raw[=+]ep' <(getcap "$program_dir/larkway")
check "after a reinstall the group is the same (gid ${gid:-none})" \
  test "$(getent group larkway | cut -d: -f3)" = "$gid"

# ---- removal, then purge ----
echo "==== removing"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq larkway
left=$(comm -23 "$work/deb-paths" "$work/deb-paths-present-before" | exists)
check "removal took every file of the package${left:+: $left}" test -z "$left"
check "removal took /run/larkway" test ! -e /run/larkway
# Other helpers (a build tree's, a test's) may run beside; only the installed one counts.
installed_helpers() {
  local pid
  for pid in $(pgrep -x larkway-helper || true); do
    case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in "$program_dir"/*) echo "$pid" ;; esac
  done
}
check "no installed helper runs" test -z "$(installed_helpers)"

echo "==== purging"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq larkway
check "dpkg knows nothing of larkway" \
  test -z "$(dpkg-query -W -f='${Status}' larkway 2>/dev/null || true)"
snapshot > "$work/purged"
check "the purge left the watched places and the group files as they were" \
  diff -u "$work/before" "$work/purged"
check "the group larkway is gone" test -z "$(getent group larkway || true)"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) FAILED" >&2
  exit 1
fi
echo "==== the package installs, works and goes cleanly"
