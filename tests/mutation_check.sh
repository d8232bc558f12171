#!/usr/bin/env bash
# Mutation check: does the test suite notice small faults in the card layout
# and the pixel budget? In a scratch copy of the tree it applies one fault at
# a time (each a one-line sed on a named constant), builds and runs the whole
# suite, and prints one line per fault: caught or MISSED. Not part of
# ./test.sh; run it by hand after changing the tests or the layout:
#
#   tests/mutation_check.sh            # every fault
#   tests/mutation_check.sh age year   # only faults whose label contains a word
#
# The constants are found by name, so when they move only the file variables
# below need changing: LAYOUT holds the text points and the photo area,
# COMPOSER draws the frame, LIMITS holds the pixel budget.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
LAYOUT=${LAYOUT:-card/card_layout.h}
COMPOSER=${COMPOSER:-card/card_composer.cpp}
LIMITS=${LIMITS:-pictures/limits.h}

scratch=${MUTATION_SCRATCH:-${TMPDIR:-/tmp}/tessivanev-mutation}
tree=$scratch/tree
build=$scratch/build

# The first number after NAME on the line defining NAME, plus one (x), or the
# second (y). Works for NAME(245, 17), NAME{245, 17} and NAME = QPoint(245, 17).
moveX() { echo "/constexpr.*\\b$1\\b/ s/\\(\\b$1\\b[^0-9]*\\)\\([0-9]\\+\\)/\\1\\2 + 1/"; }
moveY() { echo "/constexpr.*\\b$1\\b/ s/\\(\\b$1\\b[^0-9]*[0-9]\\+[^0-9]\\+\\)\\([0-9]\\+\\)/\\1\\2 + 1/"; }

# label | file | sed expression
mutations=(
  "name in the sentence 1 px right|$LAYOUT|$(moveX kNameInSentenceAt)"
  "name in the panel 1 px right|$LAYOUT|$(moveX kNameAt)"
  "sex 1 px right|$LAYOUT|$(moveX kSexAt)"
  "age 1 px right|$LAYOUT|$(moveX kAgeAt)"
  "age 1 px down|$LAYOUT|$(moveY kAgeAt)"
  "validity \"10\" 1 px right|$LAYOUT|$(moveX kValidityAt)"
  "year 1 px right|$LAYOUT|$(moveX kYearAt)"
  "month 1 px right|$LAYOUT|$(moveX kMonthAt)"
  "day 1 px right|$LAYOUT|$(moveX kDayAt)"
  "photo area 1 px right|$LAYOUT|$(moveX kPhotoArea)"
  "pixel budget doubled|$LIMITS|/constexpr.*\\bkMaxPixelBytes\\b *=/ s/= */= 2 * /"
  "frame rectangle dropped|$COMPOSER|s/surface\\.drawRectangle(/if (false) surface.drawRectangle(/"
)

export QT_QPA_PLATFORM=offscreen
# ccache, when installed, makes each fault's rebuild cheaper; without it
# every fault rebuilds what includes the changed header.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=$scratch CCACHE_DIR=${CCACHE_DIR:-$scratch/ccache} CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

mkdir -p "$scratch"
rm -rf "$tree"
mkdir -p "$tree"
tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$tree" -xf -
# The real-world checks read the shared pictures beside the tree, when there are any.
if [ -d "$root/../shared" ]; then ln -sfn "$(cd "$root/../shared" && pwd)" "$scratch/shared"; else rm -f "$scratch/shared"; fi

cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "${launcher[@]}" \
  -DTESSIVANEV_BENCH=OFF -DTESSIVANEV_FUZZ=OFF >"$scratch/configure.log" 2>&1 || {
  echo "configure failed, see $scratch/configure.log"; exit 2; }

# Builds and runs the suite; 0 when every test passes.
suite() {
  cmake --build "$build" >"$scratch/build.log" 2>&1 || return 3
  ctest --test-dir "$build" -j2 --stop-on-failure >"$scratch/ctest.log" 2>&1
}

if ! suite; then
  echo "the unchanged tree does not pass its own suite; see $scratch/build.log and $scratch/ctest.log"
  exit 2
fi

missed=0
for entry in "${mutations[@]}"; do
  IFS='|' read -r label file expression <<<"$entry"
  if [ $# -gt 0 ]; then
    wanted=0
    for word in "$@"; do [[ $label == *"$word"* ]] && wanted=1; done
    [ $wanted -eq 1 ] || continue
  fi
  sed -i "$expression" "$tree/$file"
  if cmp -s "$root/$file" "$tree/$file"; then
    printf '%-34s pattern not found in %s\n' "$label" "$file"
    missed=1
    continue
  fi
  suite
  status=$?
  cp "$root/$file" "$tree/$file"
  case $status in
    0) printf '%-34s MISSED: the suite passes\n' "$label"; missed=1 ;;
    3) printf '%-34s caught: does not build\n' "$label" ;;
    *) printf '%-34s caught: %s\n' "$label" "$(grep -m1 -oE '[0-9]+ - [^ ]+' "$scratch/ctest.log" || echo 'a test failed')" ;;
  esac
done
# Leave the scratch build matching the tree for the next run.
cmake --build "$build" >/dev/null 2>&1
exit $missed
