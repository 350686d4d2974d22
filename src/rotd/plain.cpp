/*
 * The reference routine computes, for each job, the full response series of all three components.
 * It then takes each component's peak, plus the peaks over directions from the two horizontals
 * alone.
 */
#include "rotd/internal.h"

// The reference: period by period, each horizontal's whole response series,
// then every direction over every sample.

namespace rotd::detail {

void plain_jobs(const fine_record& rec, series s, const std::vector<job>& jobs) {
  const std::size_t n = rec.a[0].size();
  // The three buffers are reused by every job; respond overwrites all n entries each time.
  std::vector<double> r1(n), r2(n), r3(n);
  for (const job& j : jobs) {
    const coefs k = coefficients(j.damping, omega(j.period), rec.dt);
    respond(k, rec.a[0].data(), n, s, r1.data());
    respond(k, rec.a[1].data(), n, s, r2.data());
    respond(k, rec.a[2].data(), n, s, r3.data());
    raw& out = *j.out;
    out.h1 = peak_of(r1.data(), n);
    out.h2 = peak_of(r2.data(), n);
    out.v = peak_of(r3.data(), n);
    out.dir = directional_peaks(r1.data(), r2.data(), n);
  }
}

// Used for period 0: the peaks come straight from the given samples, with no oscillator.
void plain_given(const std::array<std::vector<double>, 3>& a, raw& out) {
  const std::size_t n = a[0].size();
  out.h1 = peak_of(a[0].data(), n);
  out.h2 = peak_of(a[1].data(), n);
  out.v = peak_of(a[2].data(), n);
  out.dir = directional_peaks(a[0].data(), a[1].data(), n);
}

}  // namespace rotd::detail
