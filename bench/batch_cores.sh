#!/usr/bin/env bash
# The CSV batch on every core against the same batch on one (--jobs 1), for
# 200 cards as image files (the cards of compare_pillow.sh) and for the same
# 200 cards laid out on A4 sheets in one PDF. Prints the median of three runs
# of each (wall and CPU time) and the ratios by wall time.
#
#   bench/batch_cores.sh [build-dir]      (default: build/perf)
set -euo pipefail
source "$(dirname "$0")/batch_common.sh"

# run NAME ARGS...: three runs, each in a fresh output; sets wall_NAME, cpu_NAME (µs).
run() {
  local name=$1 walls=() cpus=() t0 t1 c
  shift
  for _ in 1 2 3; do
    rm -rf "$work/out" "$work/sheets.pdf"
    t0=$(now)
    c=$(cpu "$render" --csv "$work/cards.csv" "$@")
    t1=$(now)
    walls+=($(((t1 - t0) / 1000)))
    cpus+=("$c")
  done
  printf -v "wall_$name" '%s' "$(median "${walls[@]}")"
  printf -v "cpu_$name" '%s' "$(median "${cpus[@]}")"
}

cores=$(nproc)
run images_1 --out-dir "$work/out" --jobs 1
run images_n --out-dir "$work/out"
run pdf_1 --pdf "$work/sheets.pdf" --jobs 1
run pdf_n --pdf "$work/sheets.pdf"
pages=$(pdfinfo "$work/sheets.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
size=$(stat -c %s "$work/sheets.pdf")

show() { awk -v w="$2" -v c="$3" -v n="$count" -v what="$1" 'BEGIN {
  printf "%-34s %d cards in %.3f s wall, %.3f s CPU (%.2f ms per card wall)\n", what, n, w / 1e6, c / 1e6, w / 1e3 / n }'; }
show "images, 1 core:" "$wall_images_1" "$cpu_images_1"
show "images, $cores cores:" "$wall_images_n" "$cpu_images_n"
show "PDF sheets, 1 core:" "$wall_pdf_1" "$cpu_pdf_1"
show "PDF sheets, $cores cores:" "$wall_pdf_n" "$cpu_pdf_n"
echo "PDF: $pages pages, $size bytes"
awk -v a="$wall_images_1" -v b="$wall_images_n" -v c="$wall_pdf_1" -v d="$wall_pdf_n" -v k="$cores" 'BEGIN {
  printf "speed-up on %d cores by wall time (median of 3): images %.2f x, PDF %.2f x\n", k, a / b, c / d }'
