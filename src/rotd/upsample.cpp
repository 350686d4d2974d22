#include <fftw3.h>

#include <cstring>
#include <limits>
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

// An in-place transform of length m over buf, real to complex (forward)
// or back: planned once, run once per component.
class transform {
 public:
  transform(double* buf, std::size_t m, bool forward) {
    std::lock_guard<std::mutex> hold(planner_lock);
    plan_ = forward ? fftw_plan_dft_r2c_1d((int)m, buf, (fftw_complex*)buf, FFTW_ESTIMATE)
                    : fftw_plan_dft_c2r_1d((int)m, (fftw_complex*)buf, buf, FFTW_ESTIMATE);
    if (!plan_) throw std::bad_alloc();
  }
  ~transform() {
    std::lock_guard<std::mutex> hold(planner_lock);
    fftw_destroy_plan(plan_);
  }
  transform(const transform&) = delete;
  transform& operator=(const transform&) = delete;
  void run() { fftw_execute(plan_); }

 private:
  fftw_plan plan_;
};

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
  if (m_ > (std::size_t)std::numeric_limits<int>::max()) throw std::bad_alloc();
  const std::size_t len = 2 * (m_ / 2 + 1);
  fftw_buffer buf = allocate(len);
  transform forward(buf.get(), m_, true);
  for (int c = 0; c < 3; ++c) {
    const std::size_t n = a[c].size();
    std::memcpy(buf.get(), a[c].data(), n * sizeof(double));
    std::memset(buf.get() + n, 0, (len - n) * sizeof(double));
    forward.run();
    spectrum_[c].assign(buf.get(), buf.get() + len);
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
  // FFTW takes an int length; a record that long would not fit in memory
  // upsampled anyway.
  if (big > (std::size_t)std::numeric_limits<int>::max()) throw std::bad_alloc();
  const std::size_t fine_n = (n - 1) * (std::size_t)factor + 1;
  const double scale = 1.0 / (double)m_;
  const std::size_t len = 2 * (big / 2 + 1);
  fftw_buffer buf = allocate(len);
  double* b = buf.get();
  transform back(b, big, false);
  for (int c = 0; c < 3; ++c) {
    const std::size_t have = spectrum_[c].size();
    std::memcpy(b, spectrum_[c].data(), have * sizeof(double));
    // The Nyquist bin stands for the frequencies +fs/2 and -fs/2 at once;
    // in the longer spectrum they are two bins, each taking half.
    b[2 * (m_ / 2)] *= 0.5;
    b[2 * (m_ / 2) + 1] *= 0.5;
    std::memset(b + have, 0, (len - have) * sizeof(double));
    back.run();
    r.a[c].assign(b, b + fine_n);
    for (double& v : r.a[c]) v *= scale;
  }
  return r;
}

}  // namespace rotd::detail
