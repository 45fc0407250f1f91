#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz/) with clang in build-fuzz/ (FUZZ_BUILD names another
# folder), the whole tree instrumented for coverage, AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs each harness for a bounded time from its seed corpus. Fails on any crash, sanitizer report, bug-check, leak or
# time-out; what a harness finds is left in <build folder>/artifacts/<harness>/. The harnesses run
# side by side on half the cores.
#   FUZZ_SECONDS=600 scripts/fuzz.sh    a longer run of each harness (default 60 seconds; the
#                                       language-file, settings-file and registry-value harnesses,
#                                       whose inputs are small, half of it)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
build=${FUZZ_BUILD:-build-fuzz}
harnesses=(control_device_fuzzer topology_property_fuzzer wave_property_fuzzer pin_create_fuzzer
  resource_image_fuzzer dialog_template_fuzzer language_file_fuzzer settings_file_fuzzer registry_value_fuzzer)

# clang and its libFuzzer runtime (Debian keeps the runtime in libclang-rt-dev).
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' >"$probe/p.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/p.cpp" -o "$probe/p" >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ]; then apt-get update -qq && apt-get install -y -qq clang libclang-rt-dev
  else sudo apt-get update -qq && sudo apt-get install -y -qq clang libclang-rt-dev; fi
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DKESTRUNE_SANITIZE=ON -DKESTRUNE_BENCH=OFF -DKESTRUNE_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${harnesses[@]}"

# Each harness is one process on one core: they run side by side, as many at once as half the
# cores (at least one), so the fuzzing time does not grow with every harness added.
parallel=$(( $(nproc) / 2 )); [ "$parallel" -ge 1 ] || parallel=1
run_harness() {
  local h=$1 work=$build/corpus/$1 artifacts=$build/artifacts/$1 time=$seconds
  mkdir -p "$work" "$artifacts"
  rm -f "$artifacts"/*
  case "$h" in
    language_file_fuzzer | settings_file_fuzzer | registry_value_fuzzer) time=$(( (seconds + 1) / 2 )) ;;
  esac
  echo "fuzz: $h for ${time}s"
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/bin/$h" -max_total_time="$time" -detect_leaks=1 -timeout=30 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "fuzz/corpus/$h" >"$build/$h.log" 2>&1 &&
     [ -z "$(ls -A "$artifacts")" ]; then
    echo ok >"$build/$h.status"
  else
    echo failed >"$build/$h.status"
  fi
}
for h in "${harnesses[@]}"; do
  rm -f "$build/$h.status"
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_harness "$h" &
done
wait

failed=0
for h in "${harnesses[@]}"; do
  grep -E '^stat::number_of_executed_units' "$build/$h.log" | sed "s/^/fuzz: $h /" || true
  if [ "$(cat "$build/$h.status" 2>/dev/null)" != ok ]; then
    tail -n 60 "$build/$h.log"
    echo "fuzz: $h failed; log $build/$h.log, reproducer in $build/artifacts/$h/" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] || exit 1
echo "fuzz: every harness ran clean"
