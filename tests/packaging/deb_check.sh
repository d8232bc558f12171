#!/usr/bin/env bash
# deb_check.sh CPACK BUILD_DIR APP_ID: makes the build's Debian package with
# CPack in a scratch folder and checks it as dpkg sees it: every file in its
# place, owned by root with 0755 programs and 0644 data, the programs
# stripped, and Depends naming the Qt 6 libraries, libjpeg, the CJK and
# emoji fonts and the trained face detector (opencv-data).
# Then it unpacks the package into a scratch root (it is never installed on
# this machine) and makes a card with the packaged tessivanev-render, which
# runs on the system's own libraries.
set -euo pipefail
cpack=$1 build=$2 id=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  exit 1
fi
debs=("$scratch"/out/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "cpack made no single .deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}
status=0
fail() { echo "$*"; status=1; }

# Each line of the listing: mode owner/group size date time ./path
listing=$(dpkg-deb -c "$deb")
mode_of() { awk -v path="./usr/$1" '$6 == path { print $1 " " $2 }' <<<"$listing"; }
expect() {  # expect MODE PATH...
  local want=$1; shift
  for f in "$@"; do
    local got
    got=$(mode_of "$f")
    [ "$got" = "$want root/root" ] || fail "/usr/$f: '${got:-missing}', want '$want root/root'"
  done
}
expect -rwxr-xr-x bin/tessivanev bin/tessivanev-render bin/picture-decode
expect -rw-r--r-- share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/man/man1/tessivanev.1.gz share/man/man1/tessivanev-render.1.gz share/man/man1/picture-decode.1.gz \
  share/icons/hicolor/scalable/apps/$id.svg share/doc/tessivanev/copyright share/doc/tessivanev/changelog.gz
for size in 16 24 32 48 64 128 256; do
  expect -rw-r--r-- share/icons/hicolor/${size}x${size}/apps/$id.png
done
outside=$(awk '$6 != "./" && $6 !~ /^\.\/usr\// { print $6 }' <<<"$listing")
[ -z "$outside" ] || fail "files outside /usr: $outside"
odd_dirs=$(awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root") { print $1, $2, $6 }' <<<"$listing")
[ -z "$odd_dirs" ] || fail "folders not 0755 root: $odd_dirs"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libjpeg62-turbo fonts-noto-cjk fonts-noto-color-emoji opencv-data; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = graphics ] || fail "section: $(dpkg-deb -f "$deb" Section)"

root="$scratch/root"
dpkg -x "$deb" "$root"
for program in tessivanev tessivanev-render picture-decode; do
  file -b "$root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
done
QT_QPA_PLATFORM=offscreen "$root/usr/bin/tessivanev-render" --template 1 --name 张三 --sex 男 --age 30 \
  --date 2025-01-09 -o "$scratch/card.bmp"
size=$(stat -c %s "$scratch/card.bmp")
[ "$size" = 336054 ] || fail "the packaged renderer wrote $size bytes"
[ $status = 0 ] && echo "$(basename "$deb"): files, modes and Depends as expected; its renderer made a card"
exit $status
