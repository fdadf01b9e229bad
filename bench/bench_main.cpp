// The benchmark program: every file registers its cases before main.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
