#include <cmath>
#include <numbers>

#include "rotd/internal.h"

// The oscillator's exact step for a load linear between samples, in double
// throughout. The coefficient expressions and the order of every sum are
// those of the spectrum program's own integrator; here nothing is rounded to
// float between them.

namespace rotd::detail {

series series_of(quantity q) {
  switch (q) {
    case quantity::sa:
      return series::acceleration;
    case quantity::sv:
      return series::velocity;
    default:
      return series::displacement;
  }
}

double omega(double period) { return 2 * std::numbers::pi / period; }

coefs coefficients(double h, double w, double dt) {
  const double w2 = w * w, hw = h * w;
  const double wd = std::sqrt(1.0 - h * h) * w;
  const double wdt = wd * dt;
  const double e = std::exp(-(hw * dt));
  const double cwdt = std::cos(wdt), swdt = std::sin(wdt);

  coefs k;
  k.w2 = w2;
  k.hw = hw;
  k.a11 = (hw * swdt / wd + cwdt) * e;
  k.a12 = e * swdt / wd;
  k.a21 = -(e * w2 * swdt / wd);
  k.a22 = (cwdt - hw * swdt / wd) * e;

  const double ss = -(hw * swdt) - wd * cwdt;
  const double cc = -(hw * cwdt) + wd * swdt;
  const double s1 = (e * ss + wd) / w2;
  const double c1 = (e * cc + hw) / w2;
  const double s2 = (e * dt * ss + hw * s1 + wd * c1) / w2;
  const double c2 = (e * dt * cc + hw * c1 - wd * s1) / w2;
  const double s3 = dt * s1 - s2;
  const double c3 = dt * c1 - c2;

  k.b11 = -(s2 / wdt);
  k.b12 = -(s3 / wdt);
  k.b21 = (hw * s2 - wd * c2) / wdt;
  k.b22 = (hw * s3 - wd * c3) / wdt;
  return k;
}

void respond(const coefs& k, const double* a, std::size_t n, series s, double* out) {
  double x = 0, dx = 0;
  const double hw2 = k.hw + k.hw;
  out[0] = 0;
  for (std::size_t m = 1; m < n; ++m) {
    // Both new values come from the previous state, not from each other.
    const double nx = ((k.a12 * dx + k.a11 * x) + k.b12 * a[m]) + k.b11 * a[m - 1];
    const double ndx = ((k.a22 * dx + k.a21 * x) + k.b22 * a[m]) + k.b21 * a[m - 1];
    x = nx;
    dx = ndx;
    switch (s) {
      case series::displacement:
        out[m] = x;
        break;
      case series::velocity:
        out[m] = dx;
        break;
      case series::acceleration:
        out[m] = -(hw2 * dx) - k.w2 * x;
        break;
    }
  }
}

}  // namespace rotd::detail
