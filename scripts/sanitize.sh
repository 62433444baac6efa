#!/usr/bin/env bash
# Builds the core test programs (tests/core, tests/platform, tests/rawlink) with the address and
# undefined-behaviour sanitizers, in a build folder of their own from the same CMake files, and
# runs them. Any report fails the run; objects kept on purpose until exit are listed in
# scripts/lsan.supp.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(dirname "$here")"
build="${QUILLORY_SANITIZE_BUILD_DIR:-$repo/build-sanitize}"

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all"
# GCC's use-before-set analysis gives false alarms on instrumented code (in std::variant).
compile="$sanitizers -fno-omit-frame-pointer -g1 -Wno-maybe-uninitialized"
# Instrumented, a test that decodes every real fixture takes a minute on an idle core; several of
# them sharing a small, busy machine need far more than the usual five minutes.
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLORY_BUILD_BENCH=OFF \
  -DQUILLORY_TEST_TIMEOUT=1200 -DCMAKE_C_FLAGS="$compile" -DCMAKE_CXX_FLAGS="$compile" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" >/dev/null
mapfile -t programs < <(ninja -C "$build" -t targets all |
  sed -n 's/^\(test_\(core\|platform\|rawlink\)[a-z0-9_]*\): phony$/\1/p')
[ ${#programs[@]} -gt 0 ] || { echo "sanitize: no core test programs found" >&2; exit 1; }

export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The test programs list their tests right after linking, under the same sanitizers.
cmake --build "$build" -j "$(nproc)" --target "${programs[@]}"
# Only the programs built here have tests to run; the others are listed as not built. Two tests
# need another form here:
# - an allocation of 2^60 bytes that the RAW bridge must survive: ASan ends the process on it
#   instead of throwing, so that test runs only in the normal build;
# - the RAW bridge's pool threads, still alive at exit, whose dynamic TLS GCC 12's leak checker
#   misreads and crashes on: that test runs on its own with TLS left out of the leak scan.
unsupported='^RawlinkExports\.InternalFailureIsCaughtAtTheBoundaryAndTheLibraryStaysUsable$'
tls='^DecodePool\.BridgeLibraryBuildsAndReplacesItsNamedPool$'
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure -E "_NOT_BUILT\$|$unsupported|$tls"
LSAN_OPTIONS="$LSAN_OPTIONS:use_tls=0" ctest --test-dir "$build" --output-on-failure -R "$tls"
