#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rotd/internal.h"

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define ROTD_X86_VECTOR 1
#include <immintrin.h>
#else
#define ROTD_X86_VECTOR 0
#endif

// The fast routine: the oscillators of several periods stepped side by side
// in the lanes of a vector, and only the samples that may carry a
// directional peak taken to the 180 directions.
//
// Which samples can be left out. For a horizontal sample r = (r1, r2) and a
// direction (c, s) from the table, the value computed is
// |fl(fl(c*r1) + fl(s*r2))|. Each rounding is within a factor (1 + u),
// u = 2^-53, and |c*r1| + |s*r2| <= sqrt(c^2 + s^2)*|r|, with c^2 + s^2 at
// most (1 + 2u)^2 for a cosine and a sine each within an ulp of those of one
// angle; so the squared value is at most |r|^2*(1 + 8u) (to first order),
// and |r|^2 is at most q*(1 + 2u), where q = fl(fl(r1*r1) + fl(r2*r2)) is
// the sample's squared length as computed: the value's square is below
// q*(1 + 16u).
// Let L be a value that no direction's peak falls below: the least over the
// directions of the largest value of a few samples already seen (computed
// with the very expression of the direction stage, so it is a value that
// stage produces). A sample with q < L^2*(1 - 1e-12) then has, in every
// direction, a value below L, strictly, so it is never the peak, and the
// maximum over the samples that remain is bit for bit the maximum over all.
// Near underflow the squares lose their relative accuracy: with L below
// 1e-140 nothing is left out.
//
// A sample whose q is not finite (a NaN, or an overflow) sends the whole
// period to the plain routine, which is the reference for such records; so
// does a NaN in the vertical's response. Otherwise no value is NaN and the
// maximum does not depend on the order, in time or across the lanes.
//
// The candidates whose values give L: in each of four sectors of directions
// (|r1| >= |r2| or not, r1 and r2 of one sign or not), the longest sample
// seen. L only grows; it is raised every 128 steps when a candidate changed.

namespace rotd::detail {
namespace {

constexpr double kMargin = 1e-12;
constexpr double kSmallest = 1e-140;

// One period's bookkeeping in the fast routine.
struct lane {
  std::array<double, 4> cand1{}, cand2{}, candq{};
  bool changed = false, bad = false;
  double bound = 0, threshold = 0, v = 0;
  std::vector<double> kept1, kept2;  // the samples that may carry a peak
  std::size_t thinned = 0;           // their number after the last thinning

  // A sample with q at least the threshold (or not ordered with it); true
  // when it became a candidate.
  bool consider(double r1, double r2, double q) {
    if (!(q <= DBL_MAX)) {
      bad = true;
      return false;
    }
    kept1.push_back(r1);
    kept2.push_back(r2);
    const int sector = (std::fabs(r1) < std::fabs(r2) ? 2 : 0) + (std::signbit(r1) != std::signbit(r2) ? 1 : 0);
    if (!(q > candq[sector])) return false;
    candq[sector] = q;
    cand1[sector] = r1;
    cand2[sector] = r2;
    changed = true;
    return true;
  }

  void keep_above_threshold() {
    std::size_t w = 0;
    for (std::size_t i = 0; i < kept1.size(); ++i) {
      const double r1 = kept1[i], r2 = kept2[i];
      if (r1 * r1 + r2 * r2 >= threshold) {
        kept1[w] = r1;
        kept2[w] = r2;
        ++w;
      }
    }
    kept1.resize(w);
    kept2.resize(w);
    thinned = w;
  }

  void raise_bound(double least) {
    if (!(least > bound)) return;
    bound = least;
    threshold = bound >= kSmallest ? bound * bound * (1 - kMargin) : 0;
    // The samples kept under a lower threshold are thinned now and then,
    // so that what is kept stays near what the final threshold keeps.
    if (kept1.size() > 2 * thinned + 4096) keep_above_threshold();
  }
};

// kG, the vectors stepped side by side, is 1 everywhere: the three
// components already give six independent chains, and two vectors of AVX
// lanes were measured slower (the coefficients no longer fit the registers).

// Without vectors: one lane, the scalar operations themselves.
namespace scalar {
using vec = double;
constexpr int kW = 1;
constexpr int kG = 1;
using flag = bool;
inline vec vzero() { return 0.0; }
inline vec vset1(double x) { return x; }
inline vec vload(const double* p) { return *p; }
inline void vstore(double* p, vec v) { *p = v; }
inline vec vadd(vec a, vec b) { return a + b; }
inline vec vsub(vec a, vec b) { return a - b; }
inline vec vmul(vec a, vec b) { return a * b; }
inline vec vneg(vec a) { return -a; }
inline vec vabs(vec a) { return std::fabs(a); }
inline vec vmax(vec a, vec b) { return a > b ? a : b; }
inline vec vmin(vec a, vec b) { return a < b ? a : b; }
inline int lanes_at_least(vec q, vec t) { return !(q < t); }
inline flag flag_none() { return false; }
inline flag flag_nan(flag f, vec v) { return f || v != v; }
inline bool flag_lane(flag f, int) { return f; }
#include "rotd/lanes.inc"  // NOLINT
}  // namespace scalar

#if ROTD_X86_VECTOR
// SSE2, which every x86-64 has: two lanes.
namespace sse2 {
using vec = __m128d;
constexpr int kW = 2;
constexpr int kG = 1;
using flag = __m128d;
inline vec vzero() { return _mm_setzero_pd(); }
inline vec vset1(double x) { return _mm_set1_pd(x); }
inline vec vload(const double* p) { return _mm_loadu_pd(p); }
inline void vstore(double* p, vec v) { _mm_storeu_pd(p, v); }
inline vec vadd(vec a, vec b) { return _mm_add_pd(a, b); }
inline vec vsub(vec a, vec b) { return _mm_sub_pd(a, b); }
inline vec vmul(vec a, vec b) { return _mm_mul_pd(a, b); }
inline vec vneg(vec a) { return _mm_xor_pd(a, _mm_set1_pd(-0.0)); }
inline vec vabs(vec a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
// (a > b) ? a : b; no NaN reaches it where its result is used.
inline vec vmax(vec a, vec b) { return _mm_max_pd(a, b); }
inline vec vmin(vec a, vec b) { return _mm_min_pd(a, b); }
inline int lanes_at_least(vec q, vec t) { return _mm_movemask_pd(_mm_cmpnlt_pd(q, t)); }
inline flag flag_none() { return _mm_setzero_pd(); }
inline flag flag_nan(flag f, vec v) { return _mm_or_pd(f, _mm_cmpunord_pd(v, v)); }
inline bool flag_lane(flag f, int l) { return _mm_movemask_pd(f) >> l & 1; }
#include "rotd/lanes.inc"  // NOLINT
}  // namespace sse2

// AVX: four lanes, in the three-operand encoding; chosen at run time.
#pragma GCC push_options
#pragma GCC target("avx")
namespace avx {
using vec = __m256d;
constexpr int kW = 4;
constexpr int kG = 1;
using flag = __m256d;
inline vec vzero() { return _mm256_setzero_pd(); }
inline vec vset1(double x) { return _mm256_set1_pd(x); }
inline vec vload(const double* p) { return _mm256_loadu_pd(p); }
inline void vstore(double* p, vec v) { _mm256_storeu_pd(p, v); }
inline vec vadd(vec a, vec b) { return _mm256_add_pd(a, b); }
inline vec vsub(vec a, vec b) { return _mm256_sub_pd(a, b); }
inline vec vmul(vec a, vec b) { return _mm256_mul_pd(a, b); }
inline vec vneg(vec a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
inline vec vabs(vec a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
inline vec vmax(vec a, vec b) { return _mm256_max_pd(a, b); }
inline vec vmin(vec a, vec b) { return _mm256_min_pd(a, b); }
inline int lanes_at_least(vec q, vec t) { return _mm256_movemask_pd(_mm256_cmp_pd(q, t, _CMP_NLT_UQ)); }
inline flag flag_none() { return _mm256_setzero_pd(); }
inline flag flag_nan(flag f, vec v) { return _mm256_or_pd(f, _mm256_cmp_pd(v, v, _CMP_UNORD_Q)); }
inline bool flag_lane(flag f, int l) { return _mm256_movemask_pd(f) >> l & 1; }
#include "rotd/lanes.inc"  // NOLINT
}  // namespace avx
#pragma GCC pop_options

// AVX-512: eight lanes; chosen at run time where the CPU has it.
#pragma GCC push_options
#pragma GCC target("avx512f")
namespace avx512 {
using vec = __m512d;
constexpr int kW = 8;
constexpr int kG = 1;
using flag = int;
inline vec vzero() { return _mm512_setzero_pd(); }
inline vec vset1(double x) { return _mm512_set1_pd(x); }
inline vec vload(const double* p) { return _mm512_loadu_pd(p); }
inline void vstore(double* p, vec v) { _mm512_storeu_pd(p, v); }
inline vec vadd(vec a, vec b) { return _mm512_add_pd(a, b); }
inline vec vsub(vec a, vec b) { return _mm512_sub_pd(a, b); }
inline vec vmul(vec a, vec b) { return _mm512_mul_pd(a, b); }
inline vec vneg(vec a) {
  return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a), _mm512_set1_epi64(INT64_MIN)));
}
inline vec vabs(vec a) {
  return _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(a), _mm512_set1_epi64(INT64_MAX)));
}
// The zero-masked forms with every lane selected: the plain forms start
// from an undefined register, which the compiler warns of.
inline vec vmax(vec a, vec b) { return _mm512_maskz_max_pd(0xff, a, b); }
inline vec vmin(vec a, vec b) { return _mm512_maskz_min_pd(0xff, a, b); }
inline int lanes_at_least(vec q, vec t) { return _mm512_cmp_pd_mask(q, t, _CMP_NLT_UQ); }
inline flag flag_none() { return 0; }
inline flag flag_nan(flag f, vec v) { return f | _mm512_cmp_pd_mask(v, v, _CMP_UNORD_Q); }
inline bool flag_lane(flag f, int l) { return f >> l & 1; }
#include "rotd/lanes.inc"  // NOLINT
}  // namespace avx512
#pragma GCC pop_options
#endif  // ROTD_X86_VECTOR

template <int W, class Run>
void run_all(const fine_record& rec, series s, const std::vector<job>& jobs, counters* count, Run run) {
  std::vector<job> refused;
  for (std::size_t i = 0; i < jobs.size(); i += W) {
    const int used = (int)std::min<std::size_t>(W, jobs.size() - i);
    lane st[W];
    run(rec, s, &jobs[i], used, st);
    for (int l = 0; l < used; ++l) {
      if (st[l].bad) {
        refused.push_back(jobs[i + l]);
        continue;
      }
      if (count) {
        count->samples += (long long)rec.a[0].size();
        count->reached_angles += (long long)st[l].kept1.size();
      }
    }
  }
  if (!refused.empty()) plain_jobs(rec, s, refused);
}

}  // namespace

bool fast_path_supported(fast_path p) {
  switch (p) {
    case fast_path::scalar:
      return true;
#if ROTD_X86_VECTOR
    case fast_path::sse2:
      return true;
    case fast_path::avx:
      return __builtin_cpu_supports("avx");
    case fast_path::avx512:
      return __builtin_cpu_supports("avx512f");
#endif
    default:
      return false;
  }
}

fast_path best_fast_path() {
  static const fast_path best = fast_path_supported(fast_path::avx512) ? fast_path::avx512
                                : fast_path_supported(fast_path::avx)    ? fast_path::avx
                                : fast_path_supported(fast_path::sse2) ? fast_path::sse2
                                                                       : fast_path::scalar;
  return best;
}

void fast_jobs(const fine_record& rec, series s, const std::vector<job>& jobs, counters* count, fast_path p) {
  if (!fast_path_supported(p)) p = fast_path::scalar;
  switch (p) {
#if ROTD_X86_VECTOR
    case fast_path::avx512:
      run_all<avx512::kLanes>(rec, s, jobs, count, avx512::run_group);
      return;
    case fast_path::avx:
      run_all<avx::kLanes>(rec, s, jobs, count, avx::run_group);
      return;
    case fast_path::sse2:
      run_all<sse2::kLanes>(rec, s, jobs, count, sse2::run_group);
      return;
#endif
    default:
      run_all<scalar::kLanes>(rec, s, jobs, count, scalar::run_group);
  }
}

void fast_jobs(const fine_record& rec, series s, const std::vector<job>& jobs, counters* count) {
  fast_jobs(rec, s, jobs, count, best_fast_path());
}

void fast_given(const std::array<std::vector<double>, 3>& a, raw& out, counters* count, fast_path p) {
  if (!fast_path_supported(p)) p = fast_path::scalar;
  const std::size_t n = a[0].size();
  bool done;
  switch (p) {
#if ROTD_X86_VECTOR
    case fast_path::avx512:
      done = avx512::given_peaks(a[0].data(), a[1].data(), n, out, count);
      break;
    case fast_path::avx:
      done = avx::given_peaks(a[0].data(), a[1].data(), n, out, count);
      break;
    case fast_path::sse2:
      done = sse2::given_peaks(a[0].data(), a[1].data(), n, out, count);
      break;
#endif
    default:
      done = scalar::given_peaks(a[0].data(), a[1].data(), n, out, count);
  }
  if (!done) return plain_given(a, out);
  out.v = peak_of(a[2].data(), n);
}

void fast_given(const std::array<std::vector<double>, 3>& a, raw& out, counters* count) {
  fast_given(a, out, count, best_fast_path());
}

}  // namespace rotd::detail
