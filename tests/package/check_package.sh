#!/usr/bin/env bash
# Makes the Debian package with `cpack -G DEB` from the build folder and checks it with dpkg-deb:
# name, version and the declared dependencies (a package for every library the programs load),
# and the files: both programs, every help page, the icon, the desktop entry and the AppStream
# metadata (both valid), the manual pages (compressed), the copyright file, the changelog and the
# bash completion; lintian finds no error and no warning in it. Then starts the
# programs from the unpacked package: the window comes up on a private X server, F1 finds the
# installed help pages, and File > Exit ends it with status 0.
# usage: check_package.sh <build folder> <version> <help source folder> <desktop id>
set -uo pipefail
build=$1
version=$2
help_source=$3
id=$4

fail() { echo "FAIL: $*"; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps Xvfb xdotool lintian; do
  command -v "$tool" >/dev/null || fail "missing $tool (Debian packages cmake, dpkg-dev, xvfb, xdotool, lintian)"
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

# ---- the package -------------------------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
arch=$(dpkg --print-architecture)
deb="$work/out/tolvane-desk_${version}_${arch}.deb"
[ -f "$deb" ] || { ls -l "$work/out"; fail "no $deb"; }

info=$(dpkg-deb --info "$deb") || fail "dpkg-deb --info"
echo "$info"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tolvane-desk ] || fail "package name"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), built $version"
[ "$(field Architecture)" = "$arch" ] || fail "architecture"
[ -n "$(field Maintainer)" ] || fail "no maintainer"
[ -n "$(field Description)" ] || fail "no description"
depends=$(field Depends)
[ -n "$depends" ] || fail "no dependencies declared"
has_dependency() { grep -qx "$1" <<<"$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')"; }
for package in qt6-qpa-plugins libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6 libpcre2-8-0 libc6 libstdc++6; do
  has_dependency "$package" || fail "Depends lacks $package: $depends"
done

contents=$(dpkg-deb --contents "$deb") || fail "dpkg-deb --contents"
echo "$contents"
has_file() { grep -qx "$1" <<<"$(awk '{print $6}' <<<"$contents")" || fail "the package lacks $1"; }
has_file ./usr/bin/tolvane-desk
has_file ./usr/bin/tolvane-search
# The catalog readers, loaded by the programs when a workbook, PDF or compressed catalog needs them.
readers=$(echo "$contents" | awk '{print $6}' | grep '^\./usr/lib/.*tolvane-desk/libtolvane_readers\.so$') ||
  fail "the package lacks the catalog readers (lib/tolvane-desk/libtolvane_readers.so)"
has_file "./usr/share/applications/$id.desktop"
has_file "./usr/share/metainfo/$id.metainfo.xml"
has_file ./usr/share/man/man1/tolvane-desk.1.gz
has_file ./usr/share/man/man1/tolvane-search.1.gz
has_file ./usr/share/doc/tolvane-desk/copyright
has_file ./usr/share/doc/tolvane-desk/changelog.gz
has_file ./usr/share/bash-completion/completions/tolvane-search
has_file ./usr/share/icons/hicolor/scalable/apps/tolvane-desk.svg
for page in "$help_source"/*; do
  has_file "./usr/share/tolvane-desk/help/$(basename "$page")"
done
echo "$contents" | awk '$6 == "./usr/bin/tolvane-desk" || $6 == "./usr/bin/tolvane-search" {print $1}' |
  grep -qvx -- '-rwxr-xr-x' && fail "a program is not executable by all"
echo "$contents" | awk '{print $6}' | grep -v '^\./usr/' | grep -v '^\./$' && fail "files outside /usr"

# Debian's own checks: no error and no warning (notes and pedantic remarks are not asked for).
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian"; }
cat "$work/lintian.log"
grep -E '^[EW]: ' "$work/lintian.log" && fail "lintian reports errors or warnings"
# The private libraries are loaded by path, not through the linker's cache: no ldconfig trigger.
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qE '(^|/)(triggers|postinst|postrm)$' &&
  fail "the package runs ldconfig (or other scripts) for its private libraries"

# apt resolves the declared dependencies (a simulation: nothing is installed).
apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt cannot install the package"; }
grep -q '^Inst tolvane-desk' "$work/apt.log" || { cat "$work/apt.log"; fail "apt would not install the package"; }

# ---- unpacked ----------------------------------------------------------------------------------
root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x"
entry="$root/usr/share/applications/$id.desktop"
grep -qx 'Exec=tolvane-desk %F' "$entry" || fail "desktop entry Exec"
grep -qx 'Icon=tolvane-desk' "$entry" || fail "desktop entry Icon"
grep -qx 'Type=Application' "$entry" || fail "desktop entry Type"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry" || fail "desktop entry invalid"; fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "AppStream metadata invalid"
fi
if command -v man >/dev/null; then
  for page in tolvane-desk tolvane-search; do
    man -l "$root/usr/share/man/man1/$page.1.gz" >/dev/null 2>&1 || fail "man -l $page.1.gz"
  done
fi

# Every library a program names (its NEEDED entries) comes from a package the package depends on.
owner_of() {
  local path
  for path in "$1" "$(readlink -f "$1")" "${1#/usr}" "/usr${1#/usr}"; do
    dpkg -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1 | grep . && return 0
  done
  return 1
}
for program in bin/tolvane-desk bin/tolvane-search "${readers#./usr/}"; do
  binary="$root/usr/$program"
  ldd "$binary" | grep -q 'not found' && fail "$program: a library is missing"
  for needed in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    # The dynamic loader is listed by its full path, with no "=>".
    library=$(ldd "$binary" | awk -v name="$needed" '$1 == name {print $3} $1 ~ ("/" name "$") {print $1}')
    [ -n "$library" ] || fail "$program: $needed not found"
    owner=$(owner_of "$library") || fail "$library belongs to no package"
    has_dependency "$owner" || fail "$program needs $library of $owner, which Depends lacks"
  done
done

"$root/usr/bin/tolvane-search" --help >/dev/null || fail "tolvane-search --help"
# The unpacked program finds its readers beside it: a gzipped catalog is searched as text.
printf 'Steel kettle 24.50\nGlass teapot 31.00\n' | gzip >"$work/list.gz"
found=$(XDG_CACHE_HOME="$work/cache" "$root/usr/bin/tolvane-search" -k teapot "$work/list.gz" 2>"$work/search.log") ||
  { cat "$work/search.log"; fail "the unpacked tolvane-search cannot search a gzipped catalog"; }
grep -q 'Glass teapot 31.00' <<<"$found" || fail "the gzipped catalog's match: $found"

# The workbook writers are a library loaded on demand: in the package, found from the unpacked
# programs, loaded by a save as .xls or .xlsx and by nothing else.
module=$(find "$root/usr/lib" -name libtolvane-spreadsheet.so | head -n 1)
[ -n "$module" ] || fail "the package lacks libtolvane-spreadsheet.so"
ldd "$module" | grep -q 'not found' && fail "libtolvane-spreadsheet.so: a library is missing"
printf 'kettle 12.50\nteapot 9.00\n' >"$work/catalog.txt"
LD_DEBUG=libs "$root/usr/bin/tolvane-search" -k kettle "$work/catalog.txt" >/dev/null 2>"$work/plain.log"
grep -E 'libgsf|libxlsxwriter|libtolvane-spreadsheet|libxml2' "$work/plain.log" | grep -q 'calling init' &&
  fail "a search that saves nothing loaded the workbook writers"
for format in xls xlsx; do
  "$root/usr/bin/tolvane-search" -k kettle --save "$work/saved.$format" --format $format "$work/catalog.txt" \
    >"$work/save.log" 2>&1 || { cat "$work/save.log"; fail "the unpacked tolvane-search cannot save .$format"; }
  [ -s "$work/saved.$format" ] || fail "no .$format written"
done

source "$(dirname "$0")/../support/desktopsession.sh"
start_xvfb
start_desk "$root/usr/bin/tolvane-desk"
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Tolvane Desk$' 2>/dev/null | head -n 1)
[ -n "$window" ] || { cat "$work/app.log"; fail "the unpacked program's window did not appear"; }
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --window "$window" F1
help=$(timeout 10 xdotool search --sync --onlyvisible --name '^Tolvane Desk Help' 2>/dev/null | head -n 1)
[ -n "$help" ] || fail "F1 found no help pages in the unpacked package"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --window "$window" alt+f
sleep 0.5
xdotool key x
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not close from File > Exit"
wait "$app_pid"
status=$?
app_pid=""
[ "$status" -eq 0 ] || { cat "$work/app.log"; fail "exit status $status"; }
echo "package $deb checked"
