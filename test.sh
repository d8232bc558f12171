#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite headless:
# the suite, the same suite built with the sanitizers, and the fuzz targets
# briefly. A failure in one does not stop the others; the run ends with one
# line for each, the suite's summary last, and fails when any of them did.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
tess_install_packages "${TESS_PACKAGES[@]}" "${TESS_TEST_PACKAGES[@]}"
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc 2>/dev/null || echo 2)
status=0

# Runs the suite of one build tree; its summary line ("100% tests passed,
# 0 tests failed out of N") is kept in the tree's ctest-summary.txt.
tess_ctest() {
  local dir=$1 log=$1/ctest-output.txt
  if ! ctest --test-dir "$dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log"; then status=1; fi
  { grep -E '^[0-9]+% tests passed' "$log" || echo "no summary (see $log)"; } | tail -n 1 >"$dir/ctest-summary.txt"
}

tess_build "$TESS_ROOT/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
tess_ctest "$TESS_ROOT/build/test"

# Sanitizer pass: the whole suite again, built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer. Any report fails a test.
sanitize_dir="$TESS_ROOT/build/test-sanitize"
CC=clang CXX=clang++ tess_build "$sanitize_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSIVANEV_SANITIZE=ON -DTESSIVANEV_BENCH=OFF
LSAN_OPTIONS="suppressions=$TESS_ROOT/fuzz/lsan.supp" tess_ctest "$sanitize_dir"

# The picture-loading fuzz targets, briefly, on their seed corpus and every
# kept finding (fuzz/run_fuzzers.sh); any finding fails.
fuzz_dir="$TESS_ROOT/build/test-fuzz"
CC=clang CXX=clang++ cmake -S "$TESS_ROOT" -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSIVANEV_SANITIZE=ON -DTESSIVANEV_FUZZ=ON -DTESSIVANEV_TESTS=OFF -DTESSIVANEV_BENCH=OFF >/dev/null
cmake --build "$fuzz_dir" --target load_bytes_fuzzer load_path_fuzzer
fuzzers="no findings"
if ! "$TESS_ROOT/fuzz/run_fuzzers.sh" "$fuzz_dir" 20000 60; then
  fuzzers="a finding (see $fuzz_dir/fuzz-findings)"
  status=1
fi

echo
echo "== test.sh summary"
echo "fuzzers: $fuzzers"
echo "sanitized suite: $(cat "$sanitize_dir/ctest-summary.txt")"
echo "suite: $(cat "$TESS_ROOT/build/test/ctest-summary.txt")"
exit $status
