// Benchmarks beside their physical limit: each measured case is registered with the case that does
// the least work any implementation must do (a plain copy of the same bytes, say), both run in the
// same process, and after the run a table gives the ratio of each pair against its target.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

namespace benchlimit {

using Body = std::function<void(benchmark::State&)>;

// Registers `name` and its limit (named `name` + " [limit]"); the ratio measured / limit is
// judged against `target` (0: printed without a verdict).
void AddPair(const std::string& name, Body measured, Body limit, double target);

// Runs the registered benchmarks (Google Benchmark's command line applies) and prints the table
// under `title`. Returns 0.
int Main(int argc, char** argv, const std::string& title);

}  // namespace benchlimit
