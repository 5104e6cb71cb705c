#!/usr/bin/env bash
# Builds the whole test suite with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (into build-asan/) and runs it with ctest. Any
# sanitizer report fails the test that caused it; leaks fail the unit tests.
#
#   scripts/sanitize.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-asan
cmake --preset asan >/dev/null
cmake --build --preset asan -j "${TESSALY_BUILD_JOBS:-$(nproc)}"

# Every sanitizer report fails its test, with a symbolized stack.
common=strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
jobs=${TESSALY_TEST_JOBS:-$(nproc)}
status=0

# Unit tests, leaks included.
ASAN_OPTIONS=${ASAN_OPTIONS:-$common:detect_leaks=1} \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE 'e2e|valgrind' "$@" || status=1

# The end-to-end tests drive the real viewer on the system's X, Mesa and
# D-Bus libraries, which keep allocations to the end of the process (some in
# drivers unloaded by then, so no suppression can name them): leak detection
# is off there, every other check stays on. The viewer's own leaks are checked
# by the valgrind test of the ordinary build; valgrind cannot run a
# sanitized binary, so that test is left out here.
ASAN_OPTIONS=${ASAN_OPTIONS:-$common:detect_leaks=0} \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" -L e2e -LE valgrind "$@" || status=1
exit $status
