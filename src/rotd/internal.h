#pragma once
// The engine's parts, shared by the plain and the fast routine: the
// oscillator's step coefficients, the direction table, the peak rule, the
// upsampling, and the raw result of one period that both routines produce.
#include <array>
#include <cstddef>
#include <vector>

#include "rotd/engine.h"

namespace rotd::detail {

// Which response series a quantity takes its peaks from.
enum class series { displacement, velocity, acceleration };
series series_of(quantity q);

// The step of the oscillator x'' + 2hw x' + w^2 x = -a(t) over one interval
// of length dt, exact for a load linear between samples:
//   x'  = ((a12*dx + a11*x) + b12*a[m]) + b11*a[m-1]
//   dx' = ((a22*dx + a21*x) + b22*a[m]) + b21*a[m-1]
// and the absolute acceleration -((hw + hw)*dx) - w2*x.
struct coefs {
  double w2, hw;
  double a11, a12, a21, a22;
  double b11, b12, b21, b22;
};
coefs coefficients(double h, double w, double dt);
// The circular frequency of a period: 2π/T.
double omega(double period);

// The response at rest before the first sample: element 0 of out is 0, then
// one value per sample of the chosen series.
void respond(const coefs& k, const double* a, std::size_t n, series s, double* out);

// cos and sin of 0°, 1°, ..., 179°: one table for every routine. Zeros
// follow up to kDirectionsPadded, so that vectors of any width up to 8
// lanes, five at a time, cover the directions without a remainder.
constexpr int kDirectionsPadded = 200;
struct direction_table {
  std::array<double, kDirectionsPadded> c{}, s{};
};
const direction_table& directions();

// The largest magnitude seen; a NaN, once seen, is the result whatever
// comes after it (so the result does not depend on the order of the values).
struct peak {
  double value = 0;
  bool nan = false;
  void add(double magnitude) {
    if (magnitude != magnitude)
      nan = true;
    else if (magnitude > value)
      value = magnitude;
  }
  double result() const;
};
double peak_of(const double* r, std::size_t n);

// What one period gives before its scaling to the quantity: the peaks of
// the two horizontal series, of the vertical, and in the 180 directions.
struct raw {
  double h1 = 0, h2 = 0, v = 0;
  std::array<double, 180> dir{};
};

// One period of one damping, to be computed over an upsampled record.
struct job {
  double period, damping;
  raw* out;
};

// A record at the step dt/factor: the three components, interpolated.
struct fine_record {
  int factor;
  double dt;
  std::array<std::vector<double>, 3> a;
};

// Band-limited interpolation by a power-of-two factor; the samples cover the
// record's duration, (n - 1)*factor + 1 of them.
// The record's spectra are taken once; each factor is one inverse transform
// per component.
class upsampler {
 public:
  upsampler(const std::array<std::vector<double>, 3>& a, double dt);
  fine_record at(int factor) const;
  // The transform length: the record and at least as many zeros after it.
  static std::size_t padded_length(std::size_t n);

 private:
  const std::array<std::vector<double>, 3>& a_;
  double dt_;
  std::size_t m_;                                   // transform length
  std::array<std::vector<double>, 3> spectrum_;     // m_/2 + 1 complex values each, re/im
};

// The plain routine and the fast one over one upsampled record: each job's
// raw result, bit for bit the same from both.
void plain_jobs(const fine_record& rec, series s, const std::vector<job>& jobs);
void fast_jobs(const fine_record& rec, series s, const std::vector<job>& jobs, counters* count);

// The fast routine's instruction sets: the best one the CPU has is taken;
// the tests run each one there is.
enum class fast_path { scalar, sse2, avx, avx512 };
bool fast_path_supported(fast_path p);
fast_path best_fast_path();
void fast_jobs(const fine_record& rec, series s, const std::vector<job>& jobs, counters* count, fast_path p);

// The same peaks of the samples as given (period 0: the ground motion).
void plain_given(const std::array<std::vector<double>, 3>& a, raw& out);
void fast_given(const std::array<std::vector<double>, 3>& a, raw& out, counters* count);
void fast_given(const std::array<std::vector<double>, 3>& a, raw& out, counters* count, fast_path p);

}  // namespace rotd::detail
