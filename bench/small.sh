#!/usr/bin/env bash
# The small-files section of the benchmark: the sizes price lists really have. Times tolvane-search
# --count against ripgrep (rg -c --no-mmap, and rg's default, which maps a single file) and GNU
# grep -c on a one-line catalog, on 500 catalogs of
# 33 KB in one call, and on a 16 MiB catalog in every case of run.sh; then the window's search over
# the 500 catalogs against tolvane-search on the same list. The tools take turns run by run and every
# run's output goes through a pipe; medians of the wall time in milliseconds (bash's EPOCHREALTIME
# around each run, so the shell's fork and exec are in every tool's figure alike).
# usage: small.sh BUILD OUT [RUNS]   (run.sh calls it with its Release build; RUNS default 21)
set -euo pipefail

build=$1
out=$2
runs=${3:-21}
search=$build/src/cli/tolvane-search
export LC_ALL=C.UTF-8
mkdir -p "$out/small"
small=$out/small
# The window benchmark keeps its settings (the catalog list it is given) in a folder of its own.
# The cache too, so no index left by an earlier search is read (bench/index.sh measures that).
export XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
XDG_CONFIG_HOME=$(mktemp -d)
XDG_DATA_HOME=$XDG_CONFIG_HOME
XDG_CACHE_HOME=$XDG_CONFIG_HOME/cache
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT

# The catalogs: one line; 500 of 33 KB cut at line ends from one generated catalog; 16 MiB.
[[ -s $small/catalog-16.txt ]] || "$build/bench/tolvane-catalogen" "$small/catalog-16.txt" 16
[[ -s $small/oneline.txt ]] || head -n 1 "$small/catalog-16.txt" | sed 's/$/ kettle/' >"$small/oneline.txt"
if [[ ! -d $small/many ]]; then
    mkdir -p "$small/many"
    "$build/bench/tolvane-catalogen" "$small/many.src" 17
    (cd "$small/many" && split -C 33000 -d -a 3 --additional-suffix=.txt "$small/many.src" part- && ls | tail -n +501 | xargs -r rm)
    rm -f "$small/many.src"
fi
many=("$small"/many/part-*.txt)
# Held by the page cache as reading from disk leaves a file, not as the generator wrote it (see run.sh).
for file in "$small/catalog-16.txt" "${many[@]}"; do
    sync "$file"
    dd if="$file" iflag=nocache count=0 status=none
done
cat "$small/catalog-16.txt" "${many[@]}" >/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

# race NAME LIMIT CMD...: runs the commands in turns, RUNS times each, one line of medians (ms), the
# first command's time over the second's (LIMIT: the most it may be; "-" for none) and over the
# third's.
status=0
race() {
    local name=$1 limit=$2
    shift 2
    local -a cmds=("$@") times=()
    local i j t0 t1
    for ((j = 0; j < ${#cmds[@]}; j++)); do times[j]=""; done
    for ((i = 0; i < runs; i++)); do
        for ((j = 0; j < ${#cmds[@]}; j++)); do
            t0=$EPOCHREALTIME
            bash -c "${cmds[j]}" >/dev/null 2>&1 || true
            t1=$EPOCHREALTIME
            times[j]+="$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) * 1000 }') "
        done
    done
    local -a med=()
    for ((j = 0; j < ${#cmds[@]}; j++)); do med[j]=$(printf '%s\n' ${times[j]} | median); done
    local r r3=""
    r=$(ratio "${med[0]}" "${med[1]}")
    [[ ${#cmds[@]} -gt 2 ]] && r3=$(ratio "${med[0]}" "${med[2]}")
    local verdict=""
    if [[ $limit != - ]]; then
        if awk -v r="$r" -v l="$limit" 'BEGIN { exit !(r <= l) }'; then verdict="ok (at most $limit)"; else
            verdict="OVER $limit"
            status=1
        fi
    fi
    printf '%-34s' "$name"
    for ((j = 0; j < ${#cmds[@]}; j++)); do printf ' %9.2f' "${med[j]}"; done
    printf '   %s %s %s\n' "$r" "$r3" "$verdict"
}

# The counts must agree: tolvane's total against the sum of rg's per-file counts.
agree() {
    local name=$1 tolvane=$2 rg=$3
    local a b
    a=$(bash -c "$tolvane" 2>/dev/null | awk '{ print $2 }')
    b=$(bash -c "$rg" 2>/dev/null | awk -F: '{ s += $NF } END { print s + 0 }')
    [[ $a == "$b" ]] || { echo "  $name: tolvane counts $a, rg $b: DIFFER"; status=1; }
}

echo "Small files: medians of $runs runs in turns, wall ms (tolvane, rg --no-mmap, rg default, grep),"
echo "tolvane/rg --no-mmap (its limit), tolvane/rg default"
printf '%-34s %9s %9s %9s %9s   %s\n' "case" "tolvane" "rg" "rg def" "grep" "tolvane/rg tolvane/rg-def"
race "one-line catalog" 1.0 "$search --count -k kettle --match-case $small/oneline.txt | cat" \
    "rg -c --no-mmap kettle $small/oneline.txt | cat" "rg -c kettle $small/oneline.txt | cat" \
    "grep -c kettle $small/oneline.txt | cat"
agree "one-line catalog" "$search --count -k kettle --match-case $small/oneline.txt" "rg -c --no-mmap kettle $small/oneline.txt"
race "500 catalogs of 33 KB" 0.8 "$search --count -k kettle --match-case ${many[*]} | cat" \
    "rg -c --no-mmap kettle ${many[*]} | cat" "rg -c kettle ${many[*]} | cat" "grep -c kettle ${many[*]} | cat"
agree "500 catalogs" "$search --count -k kettle --match-case ${many[*]}" "rg -c --no-mmap kettle ${many[*]}"
race "500 catalogs, -j 1" - "$search -j 1 --count -k kettle --match-case ${many[*]} | cat" \
    "rg -j 1 -c --no-mmap kettle ${many[*]} | cat" "rg -j 1 -c kettle ${many[*]} | cat" \
    "grep -c kettle ${many[*]} | cat"

printf 'synonym\nsofa,couch,settee,divan\n' >"$small/synonyms.csv"
file=$small/catalog-16.txt
cases=(
    "1 literal, match case@-k kettle --match-case@rg -c --no-mmap kettle FILE"
    "2 literal, any case@-k kettle@rg -c --no-mmap -i kettle FILE"
    "3 rare literal@-k Zanzibar --match-case@rg -c --no-mmap Zanzibar FILE"
    "4 wildcard ket*le@-k ket*le --match-case@rg -c --no-mmap 'ket.*le' FILE"
    "4b wildcard ket*le, any case@-k ket*le@rg -c --no-mmap -i 'ket.*le' FILE"
    "5 three keywords OR@-k kettle --match-case --or -k toaster --or -k blender@rg -c --no-mmap 'kettle|toaster|blender' FILE"
    "6 two keywords AND (pipe of two)@-k steel --match-case -k kettle --match-case@rg --no-mmap steel FILE | rg -c kettle"
    "7 keyword + 3 synonyms@--synonyms $small/synonyms.csv -k sofa --match-case@rg -c --no-mmap 'sofa|couch|settee|divan' FILE"
    "8 wildcard caf? (one character)@-k caf? --match-case@rg -c --no-mmap 'caf.' FILE"
)
echo "16 MiB catalog ($(stat -c %s "$file") bytes), each case against rg --no-mmap (at most 0.8x) and rg's default:"
for entry in "${cases[@]}"; do
    IFS='@' read -r name targs rcmd <<<"$entry"
    rcmd=${rcmd//FILE/$file}
    race "$name" 0.8 "$search --count $targs $file | cat" "$rcmd | cat" "${rcmd//--no-mmap /} | cat"
    agree "$name" "$search --count $targs $file" "$rcmd"
done

if [[ -x $build/bench/gridbench/tolvane-bench-grid ]]; then
    echo "The window's search over the 500 catalogs (real main window, offscreen, grid filled):"
    QT_QPA_PLATFORM=offscreen "$build/bench/gridbench/tolvane-bench-grid" searchlist kettle "$runs" "${many[@]}" \
        2>/dev/null || status=1
    echo "tolvane-search on the same list and keyword (default, -j 1):"
    race "tolvane-search -k kettle" - "$search -k kettle ${many[*]} | cat" "$search -j 1 -k kettle ${many[*]} | cat"
fi
exit $status
