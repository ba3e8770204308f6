#!/usr/bin/env bash
# Starts the real program on a private X server with the normal X11 platform plugin, waits for its
# "Tolvane Desk" window, takes a screenshot, closes it through File > Exit and expects exit status 0.
# usage: desktop_smoke.sh <tolvane-desk> <screenshot.png>
set -uo pipefail
program=$1
shot=$2

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "missing $tool (Debian packages xvfb, xdotool, imagemagick)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../support/desktopsession.sh"
start_xvfb
start_desk "$program"

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tolvane Desk$' 2>/dev/null | head -n 1)
if [ -z "$window" ]; then
  echo "the Tolvane Desk window did not appear"; cat "$work/app.log"; exit 1
fi
sleep 1
import -window root "$shot" || { echo "screenshot failed"; exit 1; }

xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --window "$window" alt+f
sleep 0.5
xdotool key x
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then
  echo "the program did not close from File > Exit"; exit 1
fi
wait "$app_pid"
status=$?
app_pid=""
echo "exit status $status, screenshot $shot"
cat "$work/app.log"
exit "$status"
