#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "rotd/internal.h"

// The spectra of a record: each period's upsampling factor, one upsampled
// record per factor shared by every period and damping that uses it, the
// routine's raw peaks, then the scaling to the quantity and the percentiles.

namespace rotd {
namespace {

void check(bool ok, const std::string& what) {
  if (!ok) throw std::invalid_argument(what);
}

bool power_of_two(int n) { return n >= 1 && (n & (n - 1)) == 0; }

void check_request(const std::array<std::vector<double>, 3>& a, double dt, const request& r) {
  check(a[0].size() >= 2 && a[1].size() == a[0].size() && a[2].size() == a[0].size(),
        "the three components need the same number of samples, at least 2");
  check(std::isfinite(dt) && dt > 0, "the sampling interval must be positive");
  const bool pga = r.q == quantity::psa || r.q == quantity::sa;
  for (double t : r.periods) {
    check(std::isfinite(t) && t >= 0, "a period must be a number of seconds, 0 or more");
    check(t > 0 || pga, "period 0 (the peak ground acceleration) is for psa and sa only");
    check(t == 0 || std::isfinite(detail::omega(t) * detail::omega(t)), "a period too short to compute");
  }
  for (double h : r.dampings) check(h >= 0 && h < 1, "a damping must be a fraction of critical in [0, 1)");
  for (double p : r.percentiles) check(p >= 0 && p <= 100, "a percentile must be from 0 to 100");
  check(r.upsample == 0 || (power_of_two(r.upsample) && r.upsample <= 1024),
        "the upsampling factor must be a power of two from 1 to 1024");
}

// What multiplies the peak of the series to give the quantity.
double scale_of(quantity q, double period) {
  if (period == 0) return 1;
  const double w = detail::omega(period);
  switch (q) {
    case quantity::psa:
      return w * w;
    case quantity::psv:
      return w;
    default:
      return 1;
  }
}

}  // namespace

int auto_upsample(double dt, double period) {
  // The smallest power of two with dt/factor at most period/128, and never
  // more than 16: where the period is shorter than a few sampling
  // intervals the record's own band limit, not the step, governs, and 16
  // already holds every result to 0.1 % of 64x (measured on the two real
  // records at dampings 0.02 to 0.2; see bench/rotd_upsample_sweep.cpp).
  constexpr double kStepsPerPeriod = 128;
  constexpr int kMost = 16;
  int f = 1;
  while (f < kMost && dt / f > period / kStepsPerPeriod) f *= 2;
  return f;
}

std::vector<row> spectra(const std::array<std::vector<double>, 3>& a, double dt, const request& r,
                         routine how, counters* count) {
  check_request(a, dt, r);
  const std::size_t np = r.periods.size();
  std::vector<detail::raw> raws(r.dampings.size() * np);

  // Each factor's periods and dampings.
  std::map<int, std::vector<detail::job>> by_factor;
  std::optional<detail::raw> ground;
  for (std::size_t d = 0; d < r.dampings.size(); ++d)
    for (std::size_t i = 0; i < np; ++i) {
      const double t = r.periods[i];
      detail::raw* out = &raws[d * np + i];
      if (t == 0) continue;
      const int f = r.upsample ? r.upsample : auto_upsample(dt, t);
      by_factor[f].push_back({t, r.dampings[d], out});
    }

  const detail::series s = detail::series_of(r.q);
  std::optional<detail::upsampler> up;
  for (const auto& [factor, jobs] : by_factor) {
    if (factor > 1 && !up) up.emplace(a, dt);
    const detail::fine_record rec = factor > 1 ? up->at(factor) : detail::fine_record{1, dt, a};
    if (how == routine::fast)
      detail::fast_jobs(rec, s, jobs, count);
    else
      detail::plain_jobs(rec, s, jobs);
  }

  std::vector<row> rows;
  rows.reserve(raws.size());
  for (std::size_t d = 0; d < r.dampings.size(); ++d)
    for (std::size_t i = 0; i < np; ++i) {
      const double t = r.periods[i];
      const detail::raw* x = &raws[d * np + i];
      if (t == 0) {
        // The peak ground acceleration of the samples as given, the same for
        // every damping.
        if (!ground) {
          ground.emplace();
          if (how == routine::fast)
            detail::fast_given(a, *ground, count);
          else
            detail::plain_given(a, *ground);
        }
        x = &*ground;
      }
      const double k = scale_of(r.q, t);
      row out;
      out.damping = r.dampings[d];
      out.period = t;
      out.h1 = k * x->h1;
      out.h2 = k * x->h2;
      out.v = k * x->v;
      out.gm = std::sqrt(out.h1 * out.h2);
      for (double p : r.percentiles) out.rotd.push_back(k * percentile(x->dir, p));
      rows.push_back(std::move(out));
    }
  return rows;
}

}  // namespace rotd
