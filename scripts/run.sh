#!/usr/bin/env bash
# Builds and runs the simulated PC; arguments go to kestrune-pc (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --build build -j "$(nproc)" --target kestrune-pc
exec build/bin/kestrune-pc "$@"
