#!/usr/bin/env bash
# Sources the bash completion of tolvane-search in bash and completes as bash would: COMP_WORDS and
# COMP_CWORD set, the function the script registered called, COMPREPLY read.
# usage: check_completion.sh <completion script> <tolvane-search>
set -uo pipefail
script=$(realpath "$1")
program=$(realpath "$2")
source "$(dirname "$0")/../support/helpoptions.sh"

fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/catalogs"
touch "$work/catalogs/prices.txt" "$work/catalogs/prices-old.txt" "$work/notes.csv"

# complete WORD... : the completions of the last word, sorted, one a line.
complete_words() {
  (
    cd "$work" || exit 1
    source "$script" || exit 1
    function=$(complete -p tolvane-search | sed -E 's/.*-F ([^ ]+) .*/\1/')
    COMP_WORDS=(tolvane-search "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    "$function" tolvane-search "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort
  )
}

expect() {
  local expected=$1
  shift
  local got
  got=$(complete_words "$@")
  [ "$got" = "$expected" ] || fail "completing '$*': expected [$expected], got [$got]"
  echo "completing '$*': $(echo $got)"
}

expect "$(printf '%s\n' --format --format=)" --for
expect "$(printf '%s\n' csv doc html txt xls xlsx)" -k kettle --format ''
expect "$(printf '%s\n' xls xlsx)" --format x
expect "$(printf '%s\n' --color --color= --colour --colour=)" --col
expect "--color=always" --color=al
expect "$(printf '%s\n' --format=xls --format=xlsx)" -k kettle --format=x
expect "$(printf '%s\n' xls xlsx)" -k kettle --format = x
expect "--save=notes.csv" -k kettle --save=no
expect "$(printf '%s\n' catalogs/prices-old.txt catalogs/prices.txt)" -k kettle catalogs/pr
expect "notes.csv" -k kettle --save no
expect "" -k ''

# Every option --help lists is offered after a dash.
offered=$(complete_words -)
options=$(help_options "$program") || fail "$program --help"
while read -r option; do
  grep -qx -- "$option" <<<"$offered" || fail "'$option' of --help is not completed"
done <<<"$options"
echo "all $(wc -l <<<"$options") options of --help are completed"
