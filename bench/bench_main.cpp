// The entry of every benchmark program: runs the benchmarks asked for and
// exits non-zero when a ratio missed its bound or a measure failed.
#include <benchmark/benchmark.h>

#include "bench/ratio_check.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return bench::Failed() ? 1 : 0;
}
