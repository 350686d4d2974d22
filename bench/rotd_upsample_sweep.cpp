// The upsampling rule's measurement: for each record given, at the dampings
// 0.02, 0.05, 0.1 and 0.2 and every period of the NGA list, psa at the
// factors 1 to 32 against 64x. The error of a result is the largest of the
// relative errors of h1, h2, RotD50 and RotD100, and of RotD0 and v
// relative to RotD100. Prints, per period, dt/T and each factor's worst
// error over the dampings, the least factor within 0.1 % (from which on
// every larger one is too), the automatic rule's factor and error; at the end the
// worst error per factor, and the least K for which "the smallest power of
// two N with N >= K*dt/T" keeps every period within 0.1 %.
//
//   rotd_upsample_sweep RECORD...
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "rotd/engine.h"
#include "../tests/support/record_text.h"

namespace {

constexpr double kLimit = 1e-3;
const int kFactors[] = {1, 2, 4, 8, 16, 32};

double error_of(const rotd::row& got, const rotd::row& ref) {
  auto rel = [](double a, double b) { return std::fabs(a - b) / std::fabs(b); };
  const double top = ref.rotd[2];
  return std::max({rel(got.h1, ref.h1), rel(got.h2, ref.h2), rel(got.rotd[1], ref.rotd[1]),
                   rel(got.rotd[2], top), std::fabs(got.rotd[0] - ref.rotd[0]) / top,
                   std::fabs(got.v - ref.v) / top});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rotd_upsample_sweep RECORD...\n");
    return 2;
  }
  const std::vector<double>& nga = rotd::nga_periods();
  rotd::request r;
  r.periods.assign(nga.begin() + 1, nga.end());
  r.dampings = {0.02, 0.05, 0.1, 0.2};
  r.percentiles = {0, 50, 100};
  r.q = rotd::quantity::psa;

  // For each dt/T: the least factor needed (64 where none of 1..32 does).
  std::map<double, int> needed;
  std::map<int, double> worst;
  double worst_auto = 0;
  for (int i = 1; i < argc; ++i) {
    const testrec::record rec = testrec::read(argv[i]);
    if (!rec.ok) {
      std::fprintf(stderr, "rotd_upsample_sweep: %s: cannot read the record\n", argv[i]);
      return 1;
    }
    std::printf("# %s: %zu samples, dt %g s\n# dt/T", argv[i], rec.a[0].size(), rec.dt);
    for (int f : kFactors) std::printf("  err(x%d)", f);
    std::printf("  needed\n");
    r.upsample = 64;
    const std::vector<rotd::row> ref = rotd::spectra(rec.a, rec.dt, r);
    std::map<int, std::vector<rotd::row>> got;
    for (int f : kFactors) {
      r.upsample = f;
      got[f] = rotd::spectra(rec.a, rec.dt, r);
    }
    r.upsample = 0;
    const std::vector<rotd::row> automatic = rotd::spectra(rec.a, rec.dt, r);
    const std::size_t np = r.periods.size();
    for (std::size_t p = 0; p < np; ++p) {
      const double ratio = rec.dt / r.periods[p];
      std::printf("%.5f", ratio);
      std::vector<double> err;
      for (int f : kFactors) {
        double e = 0;
        for (std::size_t d = 0; d < r.dampings.size(); ++d) e = std::max(e, error_of(got[f][d * np + p], ref[d * np + p]));
        worst[f] = std::max(worst[f], e);
        err.push_back(e);
        std::printf("  %.2e", e);
      }
      // The least factor from which on every larger one holds too.
      int need = 64;
      for (std::size_t j = err.size(); j-- > 0 && err[j] < kLimit;) need = kFactors[j];
      double e = 0;
      for (std::size_t d = 0; d < r.dampings.size(); ++d) e = std::max(e, error_of(automatic[d * np + p], ref[d * np + p]));
      worst_auto = std::max(worst_auto, e);
      std::printf("  %d  auto x%d %.2e\n", need, rotd::auto_upsample(rec.dt, r.periods[p]), e);
      needed[ratio] = std::max(needed[ratio], need);
    }
  }
  std::printf("# worst error over all periods, records and dampings, per factor\n");
  for (const auto& [f, e] : worst) std::printf("#   x%-2d %.3e\n", f, e);
  // The least K with: for every period, the rule's factor >= the needed one.
  double k = 0;
  for (const auto& [ratio, need] : needed)
    if (need > 1) k = std::max(k, (need / 2) / ratio);  // the rule must not stop at need/2
  std::printf("# the automatic rule: worst error %.3e\n", worst_auto);
  std::printf("# every period is within 0.1 %% with N = the least power of two >= K*dt/T for any K > %.3f\n", k);
  return 0;
}
