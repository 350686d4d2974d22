#include <fftw3.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "rotd/internal.h"

// Band-limited interpolation of the record to a step dt/factor: the record's
// discrete spectrum, zero beyond the record's own Nyquist frequency, taken
// back at factor times as many points.
//
// A discrete transform treats the record as one period of a periodic
// signal, so the interpolated values near the record's end would be pulled
// by the samples of its start (and the other way round). The record is
// therefore padded with zeros to at least twice its length before the
// transform: the interpolation is then that of the record followed and
// preceded by silence, and no point of the record is nearer to the next
// period's samples than the record is long, where the interpolation kernel's
// tails (decaying as 1/distance) have fallen to the level of the record's
// own quiet ends.
//
// Plans are made with FFTW_ESTIMATE, which chooses the algorithm without
// timing it, so the same record gives the same bits at every run. FFTW's
// planner is not thread-safe: plan creation and destruction hold a lock.

namespace rotd::detail {
namespace {

std::mutex planner_lock;

struct fftw_deleter {
  void operator()(double* p) const { fftw_free(p); }
};
using fftw_buffer = std::unique_ptr<double, fftw_deleter>;

fftw_buffer allocate(std::size_t doubles) {
  double* p = fftw_alloc_real(doubles);
  if (!p) throw std::bad_alloc();
  return fftw_buffer(p);
}

// Transforms buf in place: real to complex (forward) or back, length m.
void transform(double* buf, std::size_t m, bool forward) {
  fftw_plan plan;
  {
    std::lock_guard<std::mutex> hold(planner_lock);
    plan = forward ? fftw_plan_dft_r2c_1d((int)m, buf, (fftw_complex*)buf, FFTW_ESTIMATE)
                   : fftw_plan_dft_c2r_1d((int)m, (fftw_complex*)buf, buf, FFTW_ESTIMATE);
  }
  if (!plan) throw std::bad_alloc();
  fftw_execute(plan);
  std::lock_guard<std::mutex> hold(planner_lock);
  fftw_destroy_plan(plan);
}

}  // namespace

std::size_t upsampler::padded_length(std::size_t n) {
  // The least length of the form 2^i 3^j 5^k (which FFTW transforms fast)
  // that holds the record and as many zeros; even, so the Nyquist bin exists.
  const std::size_t want = 2 * n;
  std::size_t best = 0;
  for (std::size_t p5 = 1; p5 < 2 * want; p5 *= 5)
    for (std::size_t p3 = p5; p3 < 2 * want; p3 *= 3) {
      std::size_t v = p3 * 2;
      while (v < want) v *= 2;
      if (best == 0 || v < best) best = v;
    }
  return best;
}

upsampler::upsampler(const std::array<std::vector<double>, 3>& a, double dt)
    : a_(a), dt_(dt), m_(padded_length(a[0].size())) {
  for (int c = 0; c < 3; ++c) {
    const std::size_t n = a[c].size();
    fftw_buffer buf = allocate(2 * (m_ / 2 + 1));
    std::memcpy(buf.get(), a[c].data(), n * sizeof(double));
    std::memset(buf.get() + n, 0, (2 * (m_ / 2 + 1) - n) * sizeof(double));
    transform(buf.get(), m_, true);
    spectrum_[c].assign(buf.get(), buf.get() + 2 * (m_ / 2 + 1));
  }
}

fine_record upsampler::at(int factor) const {
  fine_record r;
  r.factor = factor;
  r.dt = dt_ / factor;
  if (factor == 1) {
    r.a = a_;
    return r;
  }
  const std::size_t n = a_[0].size();
  const std::size_t big = m_ * (std::size_t)factor;
  const std::size_t fine_n = (n - 1) * (std::size_t)factor + 1;
  const double scale = 1.0 / (double)m_;
  for (int c = 0; c < 3; ++c) {
    fftw_buffer buf = allocate(2 * (big / 2 + 1));
    double* b = buf.get();
    std::memcpy(b, spectrum_[c].data(), spectrum_[c].size() * sizeof(double));
    // The Nyquist bin stands for the frequencies +fs/2 and -fs/2 at once;
    // in the longer spectrum they are two bins, each taking half.
    b[2 * (m_ / 2)] *= 0.5;
    b[2 * (m_ / 2) + 1] *= 0.5;
    std::memset(b + spectrum_[c].size(), 0, (2 * (big / 2 + 1) - spectrum_[c].size()) * sizeof(double));
    transform(b, big, false);
    r.a[c].resize(fine_n);
    for (std::size_t i = 0; i < fine_n; ++i) r.a[c][i] = b[i] * scale;
  }
  return r;
}

}  // namespace rotd::detail
