// rspec-rotd's engine: the plain routine and the fast one side by side on a
// record of 14000 samples at 100 Hz (the NGA periods, damping 0.05,
// percentiles 0, 50 and 100, automatic upsampling), then the fast one alone
// on a record of 200 000 samples. Reports the time per record and per
// period, the share of the samples that reached the direction stage, the
// peak memory of the process so far (ru_maxrss), and at the end the ratio
// plain/fast measured in this run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "rotd/engine.h"

namespace {

// A made-up three-component record at 100 Hz: noise through a two-pole
// filter (a peak near 2.5 Hz) under a build-up and decay envelope, from
// fixed seeds.
std::array<std::vector<double>, 3> record(std::size_t n) {
  std::array<std::vector<double>, 3> a;
  const double dt = 0.01, duration = n * dt;
  for (int c = 0; c < 3; ++c) {
    std::uint64_t seed = 12345 + 977 * c;
    double y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      const double u = (double)(seed >> 11) / 9007199254740992.0 - 0.5;
      const double y = u + 1.6 * y1 - 0.72 * y2;
      y2 = y1;
      y1 = y;
      const double t = i * dt / duration;  // 0 to 1 over the record
      a[c].push_back(60 * y * t * std::exp(1 - 8 * t) * 8 * (c == 2 ? 0.6 : 1));
    }
  }
  return a;
}

rotd::request nga_request() {
  rotd::request r;
  r.periods = rotd::nga_periods();
  r.dampings = {0.05};
  r.percentiles = {0, 50, 100};
  r.q = rotd::quantity::psa;
  r.upsample = 0;
  return r;
}

double peak_memory_mb() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;  // kilobytes on Linux
}

double seconds[2];  // plain, fast: mean per record

void run(benchmark::State& state, std::size_t n, rotd::routine how) {
  const auto a = record(n);
  const rotd::request r = nga_request();
  rotd::counters count;
  double total = 0;
  long runs = 0;
  for (auto _ : state) {
    count = {};
    const auto t0 = std::chrono::steady_clock::now();
    auto rows = rotd::spectra(a, 0.01, r, how, &count);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
    benchmark::DoNotOptimize(rows);
  }
  const double per_record = total / runs;
  if (n == 14000) seconds[how == rotd::routine::fast] = per_record;
  state.counters["ms_per_period"] = 1e3 * per_record / (double)r.periods.size();
  if (how == rotd::routine::fast)
    state.counters["angle_share"] = count.samples ? (double)count.reached_angles / (double)count.samples : 0;
  state.counters["maxrss_MB"] = peak_memory_mb();
}

void BM_Plain14000(benchmark::State& s) { run(s, 14000, rotd::routine::plain); }
void BM_Fast14000(benchmark::State& s) { run(s, 14000, rotd::routine::fast); }
void BM_Fast200000(benchmark::State& s) { run(s, 200000, rotd::routine::fast); }
BENCHMARK(BM_Plain14000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Fast14000)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Fast200000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (seconds[0] > 0 && seconds[1] > 0)
    std::printf("14000 samples, 112 periods: plain %.3f s, fast %.4f s per record: fast is %.1fx plain\n",
                seconds[0], seconds[1], seconds[0] / seconds[1]);
  return 0;
}
