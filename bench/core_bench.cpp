// Costs of the shared text helpers that song readers call per value.
#include <benchmark/benchmark.h>

#include "tarlumen/core/text.hpp"

namespace {

void BM_FormatF64(benchmark::State& state) {
  double v = 0.123456789;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tarlumen::text::format_f64(v));
    v += 1.0000001;
  }
}
BENCHMARK(BM_FormatF64);

void BM_TrimCyrillic(benchmark::State& state) {
  const std::string text = "\u3000  Привет, мир  \t";
  for (auto _ : state) benchmark::DoNotOptimize(tarlumen::text::trim(text));
}
BENCHMARK(BM_TrimCyrillic);

}  // namespace
