#!/usr/bin/env bash
# Times tolvane-search --count against GNU grep -c and ripgrep (rg -c --no-mmap, and rg's default,
# which maps a single file) on two generated catalogs of about 1 GiB, side by side in one run, and
# checks that all of them count the same matches. First the cost of the program's own reads of the
# catalog beside dd's, so a read buffer that lost its alignment shows as a figure.
# The second catalog is the hard one for a wildcard: "ket" inside other words in a third of the records.
# Environment: RUNS (timed runs per tool and case, default 5), SIZE_MIB (default 1024),
# BENCH_DIR (where the catalogs go, default bench/out, ignored by git).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
out=${BENCH_DIR:-$root/bench/out}
runs=${RUNS:-5}
size=${SIZE_MIB:-1024}
export LC_ALL=C.UTF-8
# The window benchmarks start the program: they keep their settings (catalog list, options) in a
# folder of their own, so neither the user's settings nor an earlier run's change what they measure.
# Their cache too: an index left there by an earlier search would make the scan figures those of
# the index (bench/index.sh measures it), and the window's search would build one in the middle.
export XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
XDG_CONFIG_HOME=$(mktemp -d)
XDG_DATA_HOME=$XDG_CONFIG_HOME
XDG_CACHE_HOME=$XDG_CONFIG_HOME/cache
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

for tool in grep rg /usr/bin/time cmake ninja; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is needed" >&2; exit 2; }
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BUILD_TESTS=OFF >/dev/null
targets=(tolvane-search tolvane-catalogen tolvane-desk)
[[ -f $root/bench/resultsfill/CMakeLists.txt ]] && targets+=(tolvane-bench-resultsfill)
targets+=(tolvane-bench-readcost tolvane-bench-catalogview tolvane-bench-guiscan tolvane-bench-printpreview tolvane-bench-resultsedit tolvane-bench-grid)
ninja -C "$build" "${targets[@]}" >/dev/null
search=$build/src/cli/tolvane-search

mkdir -p "$out"
catalog=$out/catalog-$size.txt
small=$out/catalog-128.txt
ketCatalog=$out/catalog-ket-$size.txt
[[ -s $catalog ]] || "$build/bench/tolvane-catalogen" "$catalog" "$size"
[[ -s $ketCatalog ]] || "$build/bench/tolvane-catalogen" "$ketCatalog" "$size" ket
[[ -s $small ]] || "$build/bench/tolvane-catalogen" "$small" 128
printf 'sofa,couch,settee,divan\n' >"$out/synonyms.csv"
# Warm the page cache: the comparison is of CPU work, not of the disk. The catalogs are dropped from
# it first and read back, so it holds them as reading a file from disk leaves it (large folios, a few
# page-table entries a fault) rather than as the generator wrote them (small pages), which makes
# mapping a catalog, rg's default and the scan's for a large one, several times dearer.
for file in "$catalog" "$ketCatalog" "$small"; do
    sync "$file"
    dd if="$file" iflag=nocache count=0 status=none
done
cat "$catalog" "$ketCatalog" "$small" >/dev/null

# One timed run of a shell command: prints "wall cpu peakKiB" and keeps its standard output.
timed() {
    local stats
    stats=$(mktemp)
    /usr/bin/time -f '%e %U %S %M' -o "$stats" bash -c "$1" >"$out/last.out" 2>/dev/null || true
    awk 'END { printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$stats"
    rm -f "$stats"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# name @ tolvane-search arguments @ grep command @ rg command (FILE stands for the catalog)
# The same question to each tool: tolvane's any-case mode is Unicode caseless (k also finds the Kelvin
# sign), as grep -i and rg -i are in a UTF-8 locale; OR and synonyms are case-sensitive alternations
# everywhere (--match-case on the group's first keyword); AND is a pipe of two searches for grep and rg;
# a wildcard keyword "*" is ".*" within one line and "?" is "." (one character: the records are
# UTF-8, and "?" makes tolvane check the encoding of the records it tests). The rg command reads the
# file through read() (--no-mmap); the "rg def" column runs it without --no-mmap, as rg runs by
# default (a single file mapped). The counts must agree.
cases=(
    "1 literal, match case@-k kettle --match-case@grep -c kettle FILE@rg -c --no-mmap kettle FILE"
    "2 literal, any case@-k kettle@grep -c -i kettle FILE@rg -c --no-mmap -i kettle FILE"
    "3 rare literal@-k Zanzibar --match-case@grep -c Zanzibar FILE@rg -c --no-mmap Zanzibar FILE"
    "4 wildcard ket*le@-k ket*le --match-case@grep -c -P 'ket.*le' FILE@rg -c --no-mmap 'ket.*le' FILE"
    "4b wildcard ket*le, any case@-k ket*le@grep -c -i -P 'ket.*le' FILE@rg -c --no-mmap -i 'ket.*le' FILE"
    "5 three keywords OR@-k kettle --match-case --or -k toaster --or -k blender@grep -c -E 'kettle|toaster|blender' FILE@rg -c --no-mmap 'kettle|toaster|blender' FILE"
    "6 two keywords AND (pipe of two)@-k steel --match-case -k kettle --match-case@grep steel FILE | grep -c kettle@rg --no-mmap steel FILE | rg -c kettle"
    "7 keyword + 3 synonyms@--synonyms $out/synonyms.csv -k sofa --match-case@grep -c -E 'sofa|couch|settee|divan' FILE@rg -c --no-mmap 'sofa|couch|settee|divan' FILE"
    "8 wildcard caf? (one character)@-k caf? --match-case@grep -c -P 'caf.' FILE@rg -c --no-mmap 'caf.' FILE"
)

echo "Processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
status=0
# The program's own reads of the catalog (its read buffer, its read size; and the map a large
# catalog is scanned through) beside dd's reads of 256 KiB into its page-aligned buffer.
echo "Reads of $catalog, medians of $runs runs (page cache warm):"
ddRuns=()
for ((i = 0; i < runs; i++)); do
    read -r w _ _ < <(timed "dd if=$catalog of=/dev/null bs=256K")
    ddRuns+=("$w")
done
ddWall=$(printf '%s\n' "${ddRuns[@]}" | median)
readCost=$("$build/bench/readcost/tolvane-bench-readcost" "$catalog" "$runs") || {
    echo "  the scan's read buffer is not aligned"
    status=1
}
echo "$readCost" | sed 's/^/  /'
ownWall=$(echo "$readCost" | awk '/^scan reads/ { print $(NF - 3) }')
printf '  dd bs=256K: %s s; the scan'"'"'s reads / dd: %s\n' "$ddWall" \
    "$(awk -v a="$ownWall" -v b="$ddWall" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')"
# The sizes price lists really have: one line, 500 catalogs of 33 KB, 16 MiB; and the window's start.
"$root/bench/small.sh" "$build" "$out" $((runs * 4 + 1)) || status=1
echo "The window program's start (exec to the main window shown, Xvfb):"
"$root/bench/startup.sh" "$build/src/app/tolvane-desk" $((runs * 2 + 1)) || status=1
rangeWall=() rangeCpu=()
peak=0
for corpus in "$catalog" "$ketCatalog"; do
echo "Catalog: $corpus ($(stat -c %s "$corpus") bytes), $runs runs each, median seconds (wall / CPU user+sys)"
printf '%-26s %-13s %-13s %-13s %-13s %-13s %-15s %-15s %-15s %-15s %-15s %s\n' "case" "tolvane" "tolvane -j1" "grep" \
    "rg" "rg def" "tolvane/grep" "tolvane/rg" "-j1/rg" "tolvane/rg def" "-j1/rg def" "matches tolvane grep rg rg-def"
for entry in "${cases[@]}"; do
    IFS='@' read -r name targs gcmd rcmd <<<"$entry"
    gcmd=${gcmd//FILE/$corpus}
    rcmd=${rcmd//FILE/$corpus}
    dcmd=${rcmd//--no-mmap /}
    tcmd="$search --count $targs $corpus"
    declare -A wall=() cpu=() count=() wallRuns=() cpuRuns=()
    # The tools take turns, run by run, so that a slow spell of the machine falls on all of them.
    for ((i = 0; i < runs; i++)); do
        for tool in tolvane single grep rg rgdef; do
            case $tool in
                tolvane) cmd=$tcmd ;;
                single) cmd="$search -j 1 --count $targs $corpus" ;;
                grep) cmd="$gcmd | cat" ;; # grep stops early when it writes to /dev/null
                rg) cmd="$rcmd | cat" ;;
                rgdef) cmd="$dcmd | cat" ;;
            esac
            read -r w c m < <(timed "$cmd")
            wallRuns[$tool]+="$w "
            cpuRuns[$tool]+="$c "
            [[ $tool == tolvane && $m -gt $peak ]] && peak=$m
            if [[ $tool == tolvane || $tool == single ]]; then
                count[$tool]=$(awk '{ print $2 }' "$out/last.out")
            else
                count[$tool]=$(tr -d '\n' <"$out/last.out")
                count[$tool]=${count[$tool]:-0} # rg -c prints nothing when nothing matched
            fi
        done
    done
    for tool in tolvane single grep rg rgdef; do
        wall[$tool]=$(printf '%s\n' ${wallRuns[$tool]} | median)
        cpu[$tool]=$(printf '%s\n' ${cpuRuns[$tool]} | median)
    done
    ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
    agree="ok"
    [[ ${count[tolvane]} == "${count[grep]}" && ${count[tolvane]} == "${count[rg]}" &&
        ${count[single]} == "${count[tolvane]}" && ${count[rgdef]} == "${count[rg]}" ]] || {
        agree="DIFFER"
        status=1
    }
    printf '%-26s %-13s %-13s %-13s %-13s %-13s %-15s %-15s %-15s %-15s %-15s %s %s %s %s %s\n' "$name" \
        "${wall[tolvane]}/${cpu[tolvane]}" "${wall[single]}/${cpu[single]}" "${wall[grep]}/${cpu[grep]}" \
        "${wall[rg]}/${cpu[rg]}" "${wall[rgdef]}/${cpu[rgdef]}" \
        "$(ratio "${wall[tolvane]}" "${wall[grep]}")/$(ratio "${cpu[tolvane]}" "${cpu[grep]}")" \
        "$(ratio "${wall[tolvane]}" "${wall[rg]}")/$(ratio "${cpu[tolvane]}" "${cpu[rg]}")" \
        "$(ratio "${wall[single]}" "${wall[rg]}")/$(ratio "${cpu[single]}" "${cpu[rg]}")" \
        "$(ratio "${wall[tolvane]}" "${wall[rgdef]}")/$(ratio "${cpu[tolvane]}" "${cpu[rgdef]}")" \
        "$(ratio "${wall[single]}" "${wall[rgdef]}")/$(ratio "${cpu[single]}" "${cpu[rgdef]}")" \
        "${count[tolvane]}" "${count[grep]}" "${count[rg]}" "${count[rgdef]}" "$agree"
done
done
echo "(ratios: wall/CPU; below 1 means tolvane-search is faster; tolvane reads the catalog on every"
echo " core, as the window does, and \"tolvane -j1\" on one thread)"

# The price range runs only on the records the keywords kept: its cost on top of the same search.
echo "Price range on $catalog ($runs runs, median wall / CPU seconds):"
for range in "" "--price-min 10 --price-max 50"; do
    walls=() cpus=()
    for ((i = 0; i < runs; i++)); do
        read -r w c _ < <(timed "$search --count -k kettle --match-case $range $catalog")
        walls+=("$w")
        cpus+=("$c")
    done
    rangeWall[${#rangeWall[@]}]=$(printf '%s\n' "${walls[@]}" | median)
    rangeCpu[${#rangeCpu[@]}]=$(printf '%s\n' "${cpus[@]}" | median)
    printf '  kettle %-32s %s / %s  (%s)\n' "${range:-(no range)}" "${rangeWall[-1]}" "${rangeCpu[-1]}" \
        "$(awk '{ print $2 " matches" }' "$out/last.out")"
done
awk -v a="${rangeWall[1]}" -v b="${rangeWall[0]}" -v c="${rangeCpu[1]}" -v d="${rangeCpu[0]}" \
    'BEGIN { printf "  with the range / without: %.2f wall, %.2f CPU\n", (b > 0) ? a / b : 0, (d > 0) ? c / d : 0 }'

read -r _ _ smallPeak < <(timed "$search --count -k kettle --match-case $small")
echo "Peak memory of tolvane-search: $smallPeak KiB on 128 MiB, $peak KiB on $size MiB"

echo "Window scan path (Catalog::scan, offscreen, shown progress bar) against the headless scan, $runs runs:"
QT_QPA_PLATFORM=offscreen "$build/bench/guiscan/tolvane-bench-guiscan" "$catalog" "$runs" 2>/dev/null || status=1

echo "Show in Catalog: $catalog opened at its last line (line count pass + window of lines), results store:"
"$build/bench/catalogview/tolvane-bench-catalogview" "$catalog" || status=1

if [[ -x $build/bench/resultsfill/tolvane-bench-resultsfill ]]; then
    echo "Results fill benchmark:"
    "$build/bench/resultsfill/tolvane-bench-resultsfill" || status=1
fi
echo "Print preview benchmark (offscreen):"
QT_QPA_PLATFORM=offscreen "$build/bench/printpreview/tolvane-bench-printpreview" 2>/dev/null || status=1
echo "Replace All, Change Prices with its undo and redo, and Copy of every row, over a million grid rows:"
QT_QPA_PLATFORM=offscreen "$build/bench/resultsedit/tolvane-bench-resultsedit" 2>/dev/null || status=1
echo "Results grid in the window (offscreen): a search whose keyword \"*\" matches every record of $catalog:"
gridStats=$(mktemp)
gridOut=$(mktemp)
# One run gives both the peak and the counts: a second one would find the catalog already in the
# list the first one saved.
QT_QPA_PLATFORM=offscreen /usr/bin/time -v -o "$gridStats" "$build/bench/gridbench/tolvane-bench-grid" search "$catalog" \
    >"$gridOut" 2>/dev/null || status=1
cat "$gridOut"
peakKiB=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$gridStats")
read -r rows matched < <(awk '/^rows:/ { r = $2 } /^matched record bytes:/ { m = $4 } END { print r, m }' "$gridOut")
rm -f "$gridStats" "$gridOut"
limit=$(( (matched + 48 * rows + 100 * 1024 * 1024) / 1024 ))
echo "Peak memory: $peakKiB KiB; limit (matched bytes + 48 bytes a row + 100 MB): $limit KiB"
[[ $peakKiB -le $limit ]] || { echo "over the limit"; status=1; }
echo "Grid commands on one million rows:"
QT_QPA_PLATFORM=offscreen "$build/bench/gridbench/tolvane-bench-grid" commands 2>/dev/null || status=1
echo "Painting 1,000 grid rows with and without the matches highlighted, and Next Match over a million:"
QT_QPA_PLATFORM=offscreen "$build/bench/gridbench/tolvane-bench-grid" paint 2>/dev/null || status=1
exit $status
