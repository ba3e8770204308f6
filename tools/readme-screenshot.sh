#!/usr/bin/env bash
# Regenerates docs/screenshot.png (the main window after a search) and docs/pricerange.png (the
# same search kept to a price range), drawn by the program itself on a private Xvfb display with
# the X11 platform plugin; and docs/highlight.png (the matches of a search highlighted in the
# grid), docs/viewer.png (Show in Catalog's viewer) and docs/workbook.png (the matches of an Excel
# workbook and a zipped price list, the viewer at a workbook row), grabbed from that display's
# screen with ImageMagick's import.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$root/build" --target tolvane-readme-screenshot
program="$root/build/tests/app/tolvane-readme-screenshot"
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb "$program" "$root/docs/screenshot.png"
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb "$program" "$root/docs/pricerange.png" price
echo "wrote docs/screenshot.png and docs/pricerange.png"

# The window sits at the screen's corner for some seconds; the grab is cropped to it and kept small.
grab=$(mktemp --suffix=.png)
trap 'rm -f "$grab"' EXIT
xvfb-run -a -s "-screen 0 1280x800x24" sh -c \
  "QT_QPA_PLATFORM=xcb '$program' --highlights 6000 & sleep 4; import -window root -crop 700x560+0+0 +repage '$grab'; wait"
convert "$grab" -strip -colors 64 "PNG8:$root/docs/highlight.png"
echo "wrote docs/highlight.png"

# Show in Catalog: the viewer at a result's line, over the main window.
xvfb-run -a -s "-screen 0 1280x800x24" sh -c \
  "QT_QPA_PLATFORM=xcb '$program' --viewer 6000 & sleep 4; import -window root -crop 1252x777+0+0 +repage '$grab'; wait"
convert "$grab" -strip -colors 128 "PNG8:$root/docs/viewer.png"
echo "wrote docs/viewer.png"

# A workbook's matches: the grid names the zip's member, the viewer says the sheet and row.
xvfb-run -a -s "-screen 0 1280x800x24" sh -c \
  "QT_QPA_PLATFORM=xcb '$program' --workbook 7000 & sleep 5; import -window root -crop 1070x640+0+0 +repage '$grab'; wait"
convert "$grab" -strip -colors 128 "PNG8:$root/docs/workbook.png"
echo "wrote docs/workbook.png"
