#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate (Debian desktop-file-utils) and the AppStream
# metadata passes appstreamcli validate (Debian appstream), offline; both are named after the
# program's id, the metadata launches the entry, and the entry opens files of the catalog types.
# usage: check_desktop_files.sh <data folder> <id>
set -uo pipefail
data=$1
id=$2
fail() { echo "FAIL: $*"; exit 1; }
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || fail "missing $tool (Debian packages desktop-file-utils, appstream)"
done

entry="$data/$id.desktop"
metainfo="$data/$id.metainfo.xml"
desktop-file-validate "$entry" || fail "$entry is not valid"
appstreamcli validate --no-net --explain "$metainfo" || fail "$metainfo is not valid"

grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  fail "the metadata does not launch $id.desktop"
grep -q '<screenshot type="default">' "$metainfo" || fail "no screenshot"
grep -qx 'Exec=tolvane-desk %F' "$entry" || fail "the entry does not take files"
types=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n')
for type in text/plain text/csv application/vnd.openxmlformats-officedocument.spreadsheetml.sheet \
  application/vnd.ms-excel application/vnd.oasis.opendocument.spreadsheet application/pdf \
  application/zip application/gzip application/x-xz application/zstd application/x-bzip2; do
  grep -qx "$type" <<<"$types" || fail "the entry does not open $type"
done
echo "$entry and $metainfo are valid"
