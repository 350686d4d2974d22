#pragma once
// Orientation-independent response spectra of a three-component record:
// for each damping and period, the peaks of the two horizontal components,
// the vertical, their geometric mean and percentiles over the 180 horizontal
// directions (RotD0 the least, RotD50 the median, RotD100 the largest).
#include <array>
#include <cstddef>
#include <vector>

namespace rotd {

enum class quantity { psa, sa, psv, sv, sd };
// The plain routine is the reference; the fast one gives the same bits.
enum class routine { plain, fast };

struct request {
  std::vector<double> periods;      // s, in output order; 0 only with psa and sa (peak ground acceleration)
  std::vector<double> dampings;     // fractions of critical, each in [0, 1)
  std::vector<double> percentiles;  // 0 to 100, in output order
  quantity q = quantity::psa;
  int upsample = 0;                 // 0: the automatic rule per period; else a power of two, 1 to 1024
};

struct row {
  double damping = 0, period = 0;
  double h1 = 0, h2 = 0, v = 0, gm = 0;
  std::vector<double> rotd;  // one per percentile, in request order
};

// What the fast routine did, for the benchmark (added to, over all the
// periods it computed; a period it handed to the plain routine, whose
// response was not finite, is not counted).
struct counters {
  long long samples = 0;         // samples of the horizontal responses looked at
  long long reached_angles = 0;  // of them, those that went to the angle stage
};

// a[0], a[1]: the horizontals, a[2]: the vertical, equal lengths of at
// least 2 samples at step dt > 0. Rows come dampings in request order, and
// within each the periods in request order. h1 and h2 are the peaks of the
// two horizontals' responses, v the vertical's, gm = sqrt(h1*h2); each
// percentile is taken over the 180 directional peaks, then scaled to the
// quantity like them (psa: w^2 times the displacement's peak, psv: w times
// it, w = 2π/T). Period 0: the samples as given, not upsampled. Throws
// std::invalid_argument (a one-line reason) for a request it cannot
// compute, std::bad_alloc where memory runs out (the upsampled record takes
// 24 bytes a sample times the factor).
std::vector<row> spectra(const std::array<std::vector<double>, 3>& a, double dt, const request& r,
                         routine how = routine::fast, counters* count = nullptr);

// 0 (the peak ground acceleration) and the 111 periods of the public
// ground-motion tables, 0.01 to 20 s: 112 in all.
const std::vector<double>& nga_periods();

// The upsampling factor the automatic rule takes for a period T > 0 of a
// record sampled at dt: the smallest power of two N with dt/N <= T/128,
// at most 16.
int auto_upsample(double dt, double period);

// The peak over the samples of cos θ·r1 + sin θ·r2 for θ = 0°, 1°, ..., 179°.
std::array<double, 180> directional_peaks(const double* r1, const double* r2, std::size_t n);
// The p-th percentile (0 to 100) of the 180 values, by linear interpolation
// between order statistics.
double percentile(std::array<double, 180> values, double p);

}  // namespace rotd
