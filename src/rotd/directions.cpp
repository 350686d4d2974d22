#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "rotd/internal.h"

// The 180 horizontal directions, the peak over time in each, and the
// percentiles over them.

namespace rotd {
namespace detail {

const direction_table& directions() {
  static const direction_table table = [] {
    direction_table t;
    for (int d = 0; d < 180; ++d) {
      const double r = d * (std::numbers::pi / 180);
      t.c[d] = std::cos(r);
      t.s[d] = std::sin(r);
    }
    // The axes exactly, so that the directions 0° and 90° are the two
    // components themselves, bit for bit.
    t.c[0] = 1;
    t.s[0] = 0;
    t.c[90] = 0;
    t.s[90] = 1;
    return t;
  }();
  return table;
}

double peak::result() const { return nan ? std::numeric_limits<double>::quiet_NaN() : value; }

double peak_of(const double* r, std::size_t n) {
  peak p;
  for (std::size_t i = 0; i < n; ++i) p.add(std::fabs(r[i]));
  return p.result();
}

}  // namespace detail

std::array<double, 180> directional_peaks(const double* r1, const double* r2, std::size_t n) {
  const detail::direction_table& t = detail::directions();
  std::array<double, 180> out;
  for (int d = 0; d < 180; ++d) {
    const double c = t.c[d], s = t.s[d];
    detail::peak p;
    for (std::size_t i = 0; i < n; ++i) p.add(std::fabs(c * r1[i] + s * r2[i]));
    out[d] = p.result();
  }
  return out;
}

double percentile(std::array<double, 180> values, double p) {
  // A NaN among the values makes every percentile NaN (a sort of values
  // that do not compare would be meaningless).
  for (double v : values)
    if (v != v) return v;
  std::sort(values.begin(), values.end());
  // The order statistic at the fractional rank p/100 * (180 - 1), counted
  // from 0: RotD50 is the mean of the 90th and the 91st value.
  const double rank = p / 100 * 179;
  const int lo = std::clamp((int)std::floor(rank), 0, 179);
  const int hi = std::min(lo + 1, 179);
  const double f = rank - lo;
  if (f == 0) return values[lo];
  return values[lo] + f * (values[hi] - values[lo]);
}

}  // namespace rotd
