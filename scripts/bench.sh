#!/usr/bin/env bash
# Builds the benchmarks in Release (build-bench/) and runs them: the hot loops of the period paths
# beside their physical limits, the cost of a simulated period, and ASIO host sessions on the
# real-time clock (every buffer size at 44.1, 48 and 96 kHz, and one at 192 frames alone and while a
# program sets the card's master level, mute and input sources as fast as it can) and on the
# virtual clock.
#   --long    also the 60 s session at 192 frames and 96 kHz on the real-time clock, alone and with
#             the user's screen shown on a virtual X display (Xvfb) with the mixer open
#   --record  also writes the figures to bench/RESULTS.md, with the date and the machine
# KESTRUNE_BENCH_BUILD names another build folder (configured for Release here).
set -euo pipefail
cd "$(dirname "$0")/.."
long=0 record=0
for arg in "$@"; do
  case $arg in
    --long) long=1 ;;
    --record) record=1 ;;
    *) echo "usage: scripts/bench.sh [--long] [--record]" >&2; exit 2 ;;
  esac
done
scripts/setup.sh
dir=${KESTRUNE_BENCH_BUILD:-build-bench}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTRUNE_BENCH=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" --target \
  sample_convert_bench asio_exchange_bench asio_period_bench pf_scheduler_bench window_system_bench gdi_bench mixer_meter_bench asio_round_trip desktop_session_bench QV1724ht \
  QVAsioht

out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Repetitions of the cases and their limits interleaved at random, so that a change in the host's
# load falls on both; the tables take the least of each one's repetitions.
repeat=(--benchmark_repetitions=9 --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true)
run() {  # prints the command and its output
  echo "\$ ${*#"$dir"/bin/}"
  "$@"
  echo
}
{
  run "$dir"/bin/sample_convert_bench "${repeat[@]}"
  run "$dir"/bin/asio_exchange_bench "${repeat[@]}"
  run "$dir"/bin/asio_period_bench
  run "$dir"/bin/pf_scheduler_bench
  run "$dir"/bin/window_system_bench
  run "$dir"/bin/gdi_bench "${repeat[@]}"
  run "$dir"/bin/mixer_meter_bench "${repeat[@]}"
  run "$dir"/bin/asio_round_trip --virtual
  run "$dir"/bin/asio_round_trip
  run "$dir"/bin/asio_round_trip --control-load
  if [ "$long" = 1 ]; then run "$dir"/bin/asio_round_trip --long; fi
  if [ "$long" = 1 ]; then run "$dir"/bin/desktop_session_bench; fi
} 2>&1 | tee "$out"

if [ "$record" = 1 ]; then
  # The hand-written reading of the figures, from its heading on, is kept under the new figures.
  reading=$(sed -n '/^## Reading the figures/,$p' bench/RESULTS.md 2>/dev/null || true)
  {
    echo "# Benchmark results"
    echo
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') by \`scripts/bench.sh$([ "$long" = 1 ] && echo ' --long')\` on"
    echo "$(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'),"
    echo "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end of the run."
    echo
    echo '```'
    # The summary tables and the round trips; Google Benchmark's own lines stay on the console.
    sed -e 's/\x1b\[[0-9;]*m//g' "$out" | awk '
      /^\$ / { print; all = ($2 == "asio_round_trip" || $2 == "desktop_session_bench"); table = 0; next }
      all || /^BM_/ { print; next }
      /^(Sample conversion|ASIO exchange|One simulated|GDI against|One 50 ms meter poll)/ { table = 1 }
      table && /^$/ { table = 0 }
      table { print }'
    echo '```'
    if [ -n "$reading" ]; then
      echo
      echo "$reading"
    fi
  } > bench/RESULTS.md
  echo "Wrote bench/RESULTS.md"
fi
