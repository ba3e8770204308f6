#!/usr/bin/env bash
# Times searches through a catalog's block index against the same searches reading the whole catalog
# and against ripgrep (rg -c --no-mmap), on a generated catalog of about 1 GiB from the page cache:
#   - building the index (tolvane-search --index), against one caseless search without it (medians of
#     RUNS, taking turns);
#   - a rare keyword (a few hundred matches): through the index, without it, rg;
#   - a keyword found in most blocks (the index leaves the whole scan to it): with and without;
#   - the index's size against the catalog's, and the most memory building it takes.
# Every count through the index must equal the count without it.
# Environment: RUNS (timed runs per case, default 5), SIZE_MIB (default 1024), CATALOGS (how many
# such catalogs are searched at once, default 1), BENCH_DIR (where the catalogs go, default
# bench/out, ignored by git), BUILD (the build folder, default build-bench, made Release).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build-bench}
out=${BENCH_DIR:-$root/bench/out}
runs=${RUNS:-5}
size=${SIZE_MIB:-1024}
copies=${CATALOGS:-1}
export LC_ALL=C.UTF-8
# The indexes go to a cache folder of this run's own: none from an earlier run is found.
export XDG_CACHE_HOME
XDG_CACHE_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CACHE_HOME"' EXIT

for tool in rg cmake ninja python3; do
    command -v "$tool" >/dev/null || { echo "index.sh: $tool is needed" >&2; exit 2; }
done
if [[ ! -f $build/build.ninja ]]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BUILD_TESTS=OFF >/dev/null
fi
ninja -C "$build" tolvane-search tolvane-catalogen >/dev/null
search=$build/src/cli/tolvane-search

mkdir -p "$out"
catalogs=()
for ((k = 0; k < copies; k++)); do
    name=$out/catalog-$size.txt
    ((k > 0)) && name=$out/catalog-$size-$k.txt
    # Each further catalog is a name of its own for the first one's records (a hard link, so eight
    # catalogs take the disk and page cache of one): its own path, its own index, read in full by rg
    # and by the search without index.
    if [[ ! -s $name ]]; then
        if ((k == 0)); then "$build/bench/tolvane-catalogen" "$name" "$size"; else ln -f "$out/catalog-$size.txt" "$name"; fi
    fi
    catalogs+=("$name")
done
cat "${catalogs[@]}" >/dev/null
bytes=0
for c in "${catalogs[@]}"; do bytes=$((bytes + $(stat -c %s "$c"))); done

# One timed run of a shell command: prints its wall seconds (to the millisecond: an indexed search
# takes a few) and keeps its standard output.
timed() {
    local start end
    start=$EPOCHREALTIME
    bash -c "$1" >"$out/last.out" 2>/dev/null || true
    end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0) ? a / b : 0 }'; }
# The median wall seconds of a command over the runs; its last output stays in $out/last.out.
medianOf() {
    local walls=()
    for ((i = 0; i < runs; i++)); do
        read -r w < <(timed "$1")
        walls+=("$w")
    done
    printf '%s\n' "${walls[@]}" | median
}
countOf() { awk '{ print $2 }' "$out/last.out"; }

files="${catalogs[*]}"
echo "Processor: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(nproc) cores"
echo "Catalogs: $copies of $size MiB ($bytes bytes), from the page cache; median wall seconds of $runs runs"

# A catalog changed in the last two seconds is not indexed yet (--index would wait for it).
sleep 2
# Building and one caseless search take turns, run by run, each build into an emptied cache, so
# that a slow spell of the shared machine falls on both.
caselessRuns=() buildRuns=()
for ((i = 0; i < runs; i++)); do
    caselessRuns+=("$(timed "$search --no-index --count -k kettle $files")")
    rm -rf "${XDG_CACHE_HOME:?}"/*
    buildRuns+=("$(timed "$search --index --count -k Zanzibar --match-case $files")")
done
caseless=$(printf '%s\n' "${caselessRuns[@]}" | median)
build=$(printf '%s\n' "${buildRuns[@]}" | median)
indexBytes=$(du -cb "$XDG_CACHE_HOME"/Fenwarde/TolvaneDesk/catalogs/*.index | tail -1 | cut -f1)
printf '%-44s %8s s  %s x one caseless search (%s s)\n' "building the index (+ one rare search)" "$build" \
    "$(ratio "$build" "$caseless")" "$caseless"
printf '%-44s %8s MiB  %s of the catalogs\n' "index size" "$(awk -v b="$indexBytes" 'BEGIN { printf "%.1f", b / 1048576 }')" \
    "$(ratio "$indexBytes" "$bytes")"
# The largest resident size of the program building the indexes once more, into an emptied cache:
# the words are written a section at a time, so it does not grow with the catalogs.
rm -rf "${XDG_CACHE_HOME:?}"/*
buildMemory=$(python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024)' \
    "$search" --index --count -k Zanzibar --match-case "${catalogs[@]}")
printf '%-44s %8s MiB\n' "building the index: most memory taken" "$buildMemory"

status=0
printf '%-30s %10s %10s %10s %10s %10s  %s\n' "keyword" "index" "no index" "rg -c" "index/rg" "index/no" "matches"
for entry in "rare: Zanzibar@-k Zanzibar --match-case@Zanzibar" "rare, any case: zanzibar@-k zanzibar@-i zanzibar" \
    "in most blocks: kettle@-k kettle --match-case@kettle"; do
    IFS='@' read -r name targs rargs <<<"$entry"
    # The three take turns, run by run, so that a slow spell of the shared machine falls on all.
    indexedRuns=() wholeRuns=() rgRuns=()
    for ((i = 0; i < runs; i++)); do
        indexedRuns+=("$(timed "$search --count $targs $files")")
        withIndex=$(countOf)
        wholeRuns+=("$(timed "$search --no-index --count $targs $files")")
        withoutIndex=$(countOf)
        rgRuns+=("$(timed "rg -c --no-mmap $rargs $files | cat")")
        rgCount=$(awk -F: '{ s += $NF } END { print s + 0 }' "$out/last.out")
    done
    indexed=$(printf '%s\n' "${indexedRuns[@]}" | median)
    whole=$(printf '%s\n' "${wholeRuns[@]}" | median)
    rg=$(printf '%s\n' "${rgRuns[@]}" | median)
    agree=ok
    [[ $withIndex == "$withoutIndex" && $withIndex == "$rgCount" ]] || { agree=DIFFER; status=1; }
    printf '%-30s %10s %10s %10s %10s %10s  %s %s %s %s\n' "$name" "$indexed" "$whole" "$rg" \
        "$(ratio "$indexed" "$rg")" "$(ratio "$indexed" "$whole")" "$withIndex" "$withoutIndex" "$rgCount" "$agree"
done
exit $status
