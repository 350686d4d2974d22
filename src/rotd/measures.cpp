/*
 * Computes each component's peaks, Arias intensity, significant durations and cumulative absolute
 * velocity from its trapezoidal velocity and displacement. It then takes the median and the
 * largest over the 180 horizontal directions of the two horizontals' acceleration, velocity and
 * displacement. The velocity and displacement series that one fills are kept by measure for that
 * directional step.
 */
#include "rotd/measures.h"

#include <cmath>

#include "rotd/engine.h"

namespace rotd {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStandardGravity = 9.80665;  // m/s²

// The running integral by the trapezoidal rule, from rest.
std::vector<double> integral(const std::vector<double>& f, double dt) {
  std::vector<double> out(f.size());
  // out[0] stays 0 because the motion starts from rest; an empty input gives an empty result.
  for (size_t i = 1; i < f.size(); ++i) out[i] = out[i - 1] + (f[i - 1] + f[i]) / 2 * dt;
  return out;
}

double peak(const std::vector<double>& f) {
  double p = 0;
  for (double x : f) p = std::fmax(p, std::fabs(x));
  return p;
}

// The time, from the first sample, at which the rising cumulative `c` first
// reaches `level`, by linear interpolation between samples.
double crossing(const std::vector<double>& c, double level, double dt) {
  for (size_t i = 1; i < c.size(); ++i)
    if (c[i] >= level) {
      const double rise = c[i] - c[i - 1];
      // A flat step (rise 0) counts as reached at its start. For example, c = {0, 2, 4} and level
      // 3 stop at i = 2 with part (3 - 2)/2 = 0.5, so the time is 1.5*dt.
      const double part = rise > 0 ? (level - c[i - 1]) / rise : 0;
      return (static_cast<double>(i - 1) + part) * dt;
    }
  // When the level is never reached, the record's last time is returned.
  return static_cast<double>(c.size() - 1) * dt;
}

component_measures one(const std::vector<double>& a, double dt, double ms2_per_unit,
                       std::vector<double>& vel, std::vector<double>& dis) {
  component_measures m;
  vel = integral(a, dt);
  dis = integral(vel, dt);
  m.pga = peak(a);
  m.pgv = peak(vel);
  m.pgd = peak(dis);
  std::vector<double> squared(a.size()), magnitude(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    squared[i] = a[i] * a[i];
    magnitude[i] = std::fabs(a[i]);
  }
  const std::vector<double> husid = integral(squared, dt);
  const double total = husid.empty() ? 0 : husid.back();
  // With the unit's size known, π/(2g) times the integral of a² in m²/s³ gives m/s, and the unit's
  // size enters squared.
  if (ms2_per_unit > 0) m.arias = kPi / (2 * kStandardGravity) * total * ms2_per_unit * ms2_per_unit;
  // A record of zeros, or an empty one, gives total 0 and leaves both durations empty.
  if (total > 0) {
    const double t5 = crossing(husid, 0.05 * total, dt);
    m.d5_75 = crossing(husid, 0.75 * total, dt) - t5;
    m.d5_95 = crossing(husid, 0.95 * total, dt) - t5;
  }
  const std::vector<double> cav = integral(magnitude, dt);
  m.cav = cav.empty() ? 0 : cav.back();
  return m;
}

}  // namespace

record_measures measure(const std::array<std::vector<double>, 3>& a, double dt, double ms2_per_unit) {
  record_measures r;
  std::array<std::vector<double>, 3> vel, dis;
  for (int c = 0; c < 3; ++c) r.component[c] = one(a[c], dt, ms2_per_unit, vel[c], dis[c]);
  const std::vector<double>* series[3][2] = {{&a[0], &a[1]}, {&vel[0], &vel[1]}, {&dis[0], &dis[1]}};
  for (int q = 0; q < 3; ++q) {
    const std::array<double, 180> peaks =
        directional_peaks(series[q][0]->data(), series[q][1]->data(), series[q][0]->size());
    r.rotd50[q] = percentile(peaks, 50);
    r.rotd100[q] = percentile(peaks, 100);
  }
  return r;
}

}  // namespace rotd
