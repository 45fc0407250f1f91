#!/usr/bin/env bash
# Builds everything and runs every test, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz harnesses (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --with-asan
jobs=$(nproc)
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-asan -j "$jobs" --output-on-failure
# The libFuzzer harnesses, about a minute each, in their own clang build.
scripts/fuzz.sh
