#!/usr/bin/env bash
# Takes real screenshots of the skinned windows under Xvfb (shaped by their masks, which an
# offscreen grab would not show) into docs/screenshots/.
#   tools/skin/screenshots.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
demo="$build/tools/skin/skin_demo"
out="$top/docs/screenshots"
mkdir -p "$out"
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
display=:97
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -br >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$runtime"' EXIT
sleep 1
export DISPLAY="$display" QT_QPA_PLATFORM=xcb

# shot NAME WINDOW WIDTHxHEIGHT [demo options...]
shot() {
    local name=$1 window=$2 size=$3
    shift 3
    "$demo" "$window" --at 24,24 --quit-after 2500 "$@" >/dev/null &
    local pid=$!
    sleep 1.6
    local w=${size%x*} h=${size#*x}
    import -window root -crop "$((w + 32))x$((h + 32))+8+8" +repage "$out/$name.png"
    wait "$pid" || true
}

shot skin-login login 353x241 --hover IDC_BUTTON_LOGIN
shot skin-main main 722x566 --hover IDC_BUTTON_CONNECT
shot skin-main-connected main 722x566 --show IDC_BUTTON_DISCONN --hover IDC_BUTTON_IPLIST --tooltip IDC_BUTTON_IPLIST
shot skin-ip ip 465x271 --show IDC_BUTTON_FLUSH --press IDC_BUTTON_SelectGame
shot skin-game game 416x189 --hover OnBnClickedButtonGclose
shot skin-prompt guanbitishi 302x163 --disable ID_BTN_SURE
echo "screenshots written to $out"
