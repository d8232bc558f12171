#!/usr/bin/env bash
# install_check.sh BUILD_DIR APP_ID: installs the build into a scratch root
# with DESTDIR and checks each file's place, then makes a card with the
# installed tessivanev-render.
set -euo pipefail
build=$1 id=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
status=0
for f in bin/tessivanev bin/tessivanev-render bin/picture-decode \
         share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/man/man1/tessivanev-render.1.gz share/man/man1/picture-decode.1.gz \
         share/icons/hicolor/scalable/apps/$id.svg; do
  [ -e "$root/usr/$f" ] || { echo "missing: /usr/$f"; status=1; }
done
for size in 16 24 32 48 64 128 256; do
  [ -e "$root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png" ] || { echo "missing icon ${size}"; status=1; }
done
QT_QPA_PLATFORM=offscreen "$root/usr/bin/tessivanev-render" --template 1 --name 张三 --sex 男 --age 30 \
  --date 2025-01-09 -o "$root/card.bmp"
size=$(stat -c %s "$root/card.bmp")
[ "$size" = 336054 ] || { echo "installed renderer wrote $size bytes"; status=1; }
[ $status = 0 ] && echo "installed files in place; the installed renderer made a card"
exit $status
