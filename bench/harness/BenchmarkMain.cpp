// The entry of the benchmark programs that bring none of their own, as benchmark_main gives it.
#include "benchmark/benchmark.h"

BENCHMARK_MAIN();
