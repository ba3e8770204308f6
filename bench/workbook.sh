#!/usr/bin/env bash
# A workbook of a million rows searched by tolvane-search, against LibreOffice's own conversion of
# it to CSV (soffice --headless --convert-to csv), side by side in one run:
#   soffice       the conversion to CSV alone (what an outside-program reader would at least cost)
#   first search  tolvane-search with an empty cache: the conversion to text and the search
#   second search the same search again: the text in the cache is reused
#   text search   the same search on the equivalent text catalog (the converted text, copied)
# Each is timed with /usr/bin/time: elapsed seconds, processor seconds (user + system, steadier on
# a busy machine) and peak resident memory.
# Environment: ROWS (default 1000000), RUNS (timed runs of all but soffice, default 5), BUILD (a
# build folder with tolvane-search and the readers, default build-bench, made in Release),
# BENCH_DIR (where the files go, default bench/out).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
out=${BENCH_DIR:-$root/bench/out}
rows=${ROWS:-1000000}
runs=${RUNS:-5}
export LC_ALL=C.UTF-8
for tool in soffice python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "workbook.sh: $tool is needed (libreoffice-calc-nogui, python3, time)" >&2; exit 2; }
done
if [[ ! -x $build/src/cli/tolvane-search ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BUILD_TESTS=OFF >/dev/null
    ninja -C "$build" tolvane-search tolvane_readers >/dev/null
fi
search=$build/src/cli/tolvane-search
mkdir -p "$out"
book=$out/prices-$rows.xlsx
[[ -f $book ]] || python3 "$root/bench/makeworkbook.py" "$book" "$rows"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache

timed() { # label, command...: prints "label seconds peak-MiB"
    local label=$1
    shift
    /usr/bin/time -f "%e %M %U %S" -o "$work/time" "$@" >"$work/stdout" 2>"$work/stderr" || [[ $? -eq 1 ]]
    read -r seconds kib user system <"$work/time"
    local cpu
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')
    printf '%-14s %7s s elapsed %7s s processor %8s KiB\n' "$label" "$seconds" "$cpu" "$kib"
    echo "$label|$seconds|$kib|$cpu" >>"$work/table"
}

keyword=(-k 'cast iron*kettle' --count)
echo "workbook: $book ($(du -h "$book" | cut -f1), $rows rows)"
timed soffice soffice --headless --convert-to csv --outdir "$work/csv" "$book"
# The first search, each time from an emptied cache (the conversion included).
for _ in $(seq "$runs"); do
    rm -rf "${XDG_CACHE_HOME:?}"
    timed "first search" "$search" "${keyword[@]}" "$book"
    first=$(cat "$work/stdout")
done
text=$work/prices.txt
cp "$(ls "$XDG_CACHE_HOME"/Fenwarde/TolvaneDesk/catalogs/*.txt)" "$text"
for _ in $(seq "$runs"); do
    timed "second search" "$search" "${keyword[@]}" "$book"
    [[ $(cat "$work/stdout") == "$first" ]] || { echo "the second search counted otherwise" >&2; exit 1; }
    timed "text search" "$search" "${keyword[@]}" "$text"
    [[ $(cat "$work/stdout") == "$first" ]] || { echo "the text search counted otherwise" >&2; exit 1; }
done
echo "records and matches: $first"
echo
echo "| case | runs | best elapsed s | median elapsed s | best processor s | peak MiB |"
echo "|---|---|---|---|---|---|"
for label in soffice "first search" "second search" "text search"; do
    grep "^$label|" "$work/table" | cut -d'|' -f2- | sort -n | awk -F'|' -v label="$label" '
        { s[NR] = $1; if ($2 > m) m = $2; if (NR == 1 || $3 < c) c = $3 }
        END { printf "| %s | %d | %.2f | %.2f | %.2f | %.1f |\n", label, NR, s[1], s[int((NR + 1) / 2)], c, m / 1024 }'
done
