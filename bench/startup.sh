#!/usr/bin/env bash
# How soon the window program is usable: the time from starting tolvane-desk to its main window
# shown on a private X server (Xvfb), polled every few milliseconds with xdotool; median of RUNS.
# Settings go to a folder of their own, so every run starts as a first start does.
# usage: startup.sh PROGRAM [RUNS]
set -uo pipefail
program=$1
runs=${2:-9}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "startup.sh: $tool is needed" >&2; exit 2; }
done
work=$(mktemp -d)
xvfb_pid=""
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/../tests/support/desktopsession.sh"
start_xvfb
export QT_QPA_PLATFORM=xcb
times=()
failed=0
for ((i = 0; i < runs; i++)); do
    rm -rf "$work/home"
    mkdir -p "$work/home"
    t0=$EPOCHREALTIME
    HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data "$program" >/dev/null 2>"$work/stderr" &
    pid=$!
    shown=1
    until xdotool search --onlyvisible --name '^Tolvane Desk$' >/dev/null 2>&1; do
        kill -0 "$pid" 2>/dev/null || { shown=0; break; }
        sleep 0.002
    done
    t1=$EPOCHREALTIME
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # Now and then the X server turns a client away ("could not connect to display"); such a run
    # timed nothing and is made again, a few times at most.
    if ((!shown)); then
        if ((++failed > 5)); then
            echo "startup.sh: the program ended before its window was shown:" >&2
            cat "$work/stderr" >&2
            exit 1
        fi
        ((i--))
        continue
    fi
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) * 1000 }')")
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "window shown after %.1f ms (median of %d; fastest %.1f, slowest %.1f)\n", v[int((NR + 1) / 2)], NR, v[1], v[NR] }'
