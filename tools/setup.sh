#!/usr/bin/env bash
# Installs what is missing (Debian packages), builds Tolvane Desk, then either starts it
# ("run", the default) or runs the whole test suite ("test").
set -euo pipefail

mode=${1:-run}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-svg-dev libgl-dev libpcre2-dev libgsf-1-dev
  zlib1g-dev libarchive-dev libpoppler-cpp-dev libexpat1-dev
  python3 python3-xlrd python3-openpyxl unrtf poppler-utils libreoffice-calc-nogui
  python3-xlwt python3-odf python3-reportlab gzip xz-utils zstd bzip2 zip unzip
  xvfb xauth xdotool imagemagick x11-utils
  dpkg-dev desktop-file-utils appstream man-db groff-base bsdutils
  ripgrep grep time lintian
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"

case "$mode" in
  run)
    exec "$build/src/app/tolvane-desk"
    ;;
  test)
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 900
    ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
