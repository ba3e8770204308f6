#!/usr/bin/env bash
# Renders a manual page with man -l (Debian man-db and groff-base) and checks that it has the usual
# sections and names every option the program's --help lists.
# usage: check_manpage.sh <page.1> <program>
set -uo pipefail
page=$1
program=$2
source "$(dirname "$0")/helpoptions.sh"

fail() { echo "FAIL: $*"; exit 1; }
command -v man >/dev/null || fail "missing man (Debian packages man-db, groff-base)"

# grep -q reads from here-strings: in a pipe it may quit before the writer is done, and pipefail
# would take the writer's SIGPIPE for a missing match.
# Wide lines, and words hyphenated at a line end joined again, so no option is cut in two.
rendered=$(MANWIDTH=250 LC_ALL=C.UTF-8 man -l "$page" 2>&1) || fail "man -l $page: $rendered"
rendered=$(printf '%s\n' "$rendered" | perl -0pe 's/\x{2010}\n\s*//g; s/\xe2\x80\x90\n\s*//g')
echo "$rendered" | head -n 12
name=$(basename "$page" .1)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "SEE ALSO"; do
  grep -qx "$section" <<<"$rendered" || fail "$page has no $section section"
done
grep -q "^ *$name - " <<<"$rendered" || fail "$page: the NAME line does not name $name"

options=$(help_options "$program") || fail "$program --help"
[ -n "$options" ] || fail "no options found in $program --help"
missing=0
while read -r option; do
  # The option as a word of its own: not the start of a longer option.
  if ! grep -qE -- "(^|[^-A-Za-z])${option}([^-A-Za-z]|$)" <<<"$rendered"; then
    echo "missing from the page: $option"
    missing=1
  fi
done <<<"$options"
[ "$missing" -eq 0 ] || fail "$page lacks options of $program --help"
echo "$page names all $(wc -l <<<"$options") options of $program --help"
