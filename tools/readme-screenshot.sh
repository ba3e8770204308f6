#!/usr/bin/env bash
# Regenerates docs/screenshot.png (the main window after a search) and docs/pricerange.png (the
# same search kept to a price range), drawn by the program itself on a private Xvfb display with
# the X11 platform plugin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$root/build" --target tolvane-readme-screenshot
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
  "$root/build/tests/shell/tolvane-readme-screenshot" "$root/docs/screenshot.png"
xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb \
  "$root/build/tests/shell/tolvane-readme-screenshot" "$root/docs/pricerange.png" price
echo "wrote docs/screenshot.png and docs/pricerange.png"
