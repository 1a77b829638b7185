#!/usr/bin/env bash
# Kills a writer of one of the program's files (durable_writer) with SIGKILL at random
# moments, again and again, and checks after each kill that the file holds the old or the
# new content, whole. LARKWAY_KILLS sets the number of kills (default 20); with
# LARKWAY_KEEP_TORN=PATH a torn file is copied there.
#   kill-loop.sh WRITER KIND
set -euo pipefail
writer=$1
kind=$2
kills=${LARKWAY_KILLS:-20}

dir=$(mktemp -d "${TMPDIR:-/tmp}/larkway-kill-$kind.XXXXXX")
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

case "$kind" in
  setting_ini) target=setting.ini ;;
  seti_dat) target=seti.dat ;;
  user_dat) target=user.dat ;;
  account_store) target=larkway/account ;;
  hosts_restore) target=etc/hosts ;;
  in_place_control) target=control.dat ;;
  *) echo "unknown kind $kind" >&2; exit 2 ;;
esac

old=0 new=0 during=0
for ((i = 1; i <= kills; i++)); do
  rm -f "$dir/ready"
  "$writer" "$kind" "$dir" &
  pid=$!
  waited=0
  while [ ! -e "$dir/ready" ] && [ "$waited" -lt 2000 ]; do
    kill -0 "$pid" 2>/dev/null || { echo "the writer ended before it was ready" >&2; exit 1; }
    sleep 0.01
    waited=$((waited + 1))
  done
  [ -e "$dir/ready" ] || { echo "the writer was not ready within 20 s" >&2; exit 1; }
  # A random moment within the next 50 ms of writing.
  sleep "0.0$(printf '%02d' $((RANDOM % 50)))"
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  if [ ! -e "$dir/$target" ]; then
    echo "kill $i: $target is missing" >&2
    exit 1
  fi
  if cmp -s "$dir/$target" "$dir/expected.0"; then
    old=$((old + 1))
  elif cmp -s "$dir/$target" "$dir/expected.1"; then
    new=$((new + 1))
  else
    echo "kill $i: $target is neither version ($(stat -c %s "$dir/$target") bytes; expected" \
         "$(stat -c %s "$dir/expected.0") or $(stat -c %s "$dir/expected.1"))" >&2
    if [ -n "${LARKWAY_KEEP_TORN:-}" ]; then
      cp "$dir/$target" "$LARKWAY_KEEP_TORN"
      echo "kept as $LARKWAY_KEEP_TORN" >&2
    fi
    exit 1
  fi
done
# Temporary files that killed writes left beside the target (the program never reads them).
leftovers=$(cd "$dir" && find . -type f ! -name ready ! -name 'expected.*' ! -name setting.ini \
              ! -name hostslkbk ! -path "./$target" | sed 's|^\./||' | sort | tr '\n' ' ')
echo "$kind: $kills kills, $old times the first version, $new times the second;" \
     "left behind: ${leftovers:-nothing}"
