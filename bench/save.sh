#!/usr/bin/env bash
# Times saving one million result rows (about 100 MB of records) in every format, against
# writing the CSV file's bytes with one write(). Each format runs in a process of its own, so
# each peak memory figure is that format's. Environment: ROWS (default 1000000).
# The files go to a fresh folder under /tmp, removed at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
rows=${ROWS:-1000000}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BUILD_TESTS=OFF >/dev/null
ninja -C "$build" tolvane-bench-saveresults >/dev/null
bench=$build/bench/saveresults/tolvane-bench-saveresults

out=$(mktemp -d /tmp/tolvane-save-bench.XXXXXX)
trap 'rm -rf "$out"' EXIT

echo "Saving $rows result rows; processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
for format in raw csv txt html doc xls xlsx; do
    "$bench" "$format" "$rows" "$out/results.$format"
    rm -f "$out/results.$format"
done
