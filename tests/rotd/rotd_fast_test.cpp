// The fast routine gives the plain routine's bits: on the real records and
// on made-up ones that test its shortcuts (motion along one line, where the
// least direction sees nothing; circular motion, where every direction is
// a peak; two or three samples; silence), with every instruction set the
// CPU offers, at upsampling factors 1 and 2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "rotd/internal.h"
#include "support/record_text.h"

namespace {

using namespace rotd;
using comps = std::array<std::vector<double>, 3>;

comps noise(std::size_t n, std::uint64_t seed) {
  comps a;
  for (int c = 0; c < 3; ++c)
    for (std::size_t i = 0; i < n; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      a[c].push_back(((double)(seed >> 11) / 9007199254740992.0 - 0.5) * 200 * std::sin(i * 0.003));
    }
  return a;
}

comps made_up(const std::string& kind) {
  comps a;
  if (kind == "noise") return noise(2500, 11);
  if (kind == "one line") {
    a = noise(2500, 5);
    for (std::size_t i = 0; i < a[0].size(); ++i) a[1][i] = -0.75 * a[0][i];
  } else if (kind == "circle") {
    for (int i = 0; i < 2500; ++i) {
      const double w = 2 * std::numbers::pi * 2.1 * i * 0.01;
      a[0].push_back(80 * std::cos(w));
      a[1].push_back(80 * std::sin(w));
      a[2].push_back(0);
    }
  } else if (kind == "two samples") {
    a = {std::vector<double>{3, -4}, {1, 2}, {0, 5}};
  } else if (kind == "three samples") {
    a = {std::vector<double>{0, 0, 7}, {0, -7, 0}, {1, 1, 1}};
  } else if (kind == "zeros") {
    a = {std::vector<double>(300, 0.0), std::vector<double>(300, 0.0), std::vector<double>(300, 0.0)};
  }
  return a;
}

std::vector<detail::fast_path> paths() {
  std::vector<detail::fast_path> p;
  for (detail::fast_path x : {detail::fast_path::scalar, detail::fast_path::sse2, detail::fast_path::avx, detail::fast_path::avx512})
    if (detail::fast_path_supported(x)) p.push_back(x);
  return p;
}

// Every job's raw peaks from the plain routine and from each fast path,
// compared byte for byte; returns the share of samples the fast paths took
// to the directions.
double expect_same_bits(const comps& a, double dt, int factor, detail::series s,
                        const std::vector<double>& periods, const std::vector<double>& dampings) {
  const detail::upsampler up(a, dt);
  const detail::fine_record rec = factor == 1 ? detail::fine_record{1, dt, a} : up.at(factor);
  std::vector<detail::job> jobs;
  std::vector<detail::raw> want(periods.size() * dampings.size());
  for (double h : dampings)
    for (double t : periods) jobs.push_back({t, h, &want[jobs.size()]});
  detail::plain_jobs(rec, s, jobs);
  detail::raw given_want;
  detail::plain_given(a, given_want);
  counters n;
  for (detail::fast_path p : paths()) {
    detail::raw given;
    detail::fast_given(a, given, nullptr, p);
    EXPECT_EQ(0, std::memcmp(&given, &given_want, sizeof given)) << "the samples as given, path " << (int)p;
    std::vector<detail::raw> got(want.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) jobs[i].out = &got[i];
    detail::fast_jobs(rec, s, jobs, &n, p);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      SCOPED_TRACE("path " + std::to_string((int)p) + " T=" + std::to_string(jobs[i].period) +
                   " h=" + std::to_string(jobs[i].damping));
      EXPECT_EQ(0, std::memcmp(&got[i].h1, &want[i].h1, sizeof(double))) << got[i].h1 << " " << want[i].h1;
      EXPECT_EQ(0, std::memcmp(&got[i].h2, &want[i].h2, sizeof(double)));
      EXPECT_EQ(0, std::memcmp(&got[i].v, &want[i].v, sizeof(double)));
      EXPECT_EQ(0, std::memcmp(got[i].dir.data(), want[i].dir.data(), sizeof want[i].dir));
    }
  }
  return n.samples ? (double)n.reached_angles / (double)n.samples : 0;
}

TEST(RotdFastEqualsPlain, MadeUpRecords) {
  const std::vector<double> periods{0.01, 0.05, 0.23, 1, 7, 20};
  for (const char* kind : {"noise", "one line", "circle", "two samples", "three samples", "zeros"})
    for (int factor : {1, 2})
      for (detail::series s : {detail::series::displacement, detail::series::velocity, detail::series::acceleration}) {
        SCOPED_TRACE(std::string(kind) + " x" + std::to_string(factor) + " series " + std::to_string((int)s));
        expect_same_bits(made_up(kind), 0.01, factor, s, periods, {0, 0.3});
      }
}

// The fast routine must also really leave samples out on a real record.
TEST(RotdFastEqualsPlain, RealRecords) {
  struct source {
    std::string path;
    bool optional;
  } sources[] = {{RSPEC_SOURCE_DIR "/examples/loma_prieta.dat", false},
                 {RSPEC_SOURCE_DIR "/../shared/data/lomap_saf.dat", true}};
  const std::vector<double>& nga = nga_periods();
  const std::vector<double> periods(nga.begin() + 1, nga.end());
  std::vector<double> every_fourth;
  for (std::size_t i = 0; i < periods.size(); i += 4) every_fourth.push_back(periods[i]);
  for (const source& src : sources) {
    const testrec::record r = testrec::read(src.path);
    if (!r.ok && src.optional) {
      std::printf("skipped %s: not there\n", src.path.c_str());
      continue;
    }
    ASSERT_TRUE(r.ok) << src.path;
    SCOPED_TRACE(src.path);
    const double share = expect_same_bits(r.a, r.dt, 1, detail::series::displacement, periods, {0.05});
    EXPECT_LT(share, 0.2);
    expect_same_bits(r.a, r.dt, 2, detail::series::acceleration, every_fourth, {0.02});
  }
}

// A record whose response overflows goes to the plain routine whole, and
// NaN is NaN from both.
TEST(RotdFastEqualsPlain, ResponsesBeyondRange) {
  const struct {
    int component;
    double value;
  } cases[] = {{0, 1e306}, {1, 1e200}, {1, std::nan("")}, {2, std::nan("")}, {2, 1e308}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.component) + ": " + std::to_string(c.value));
    comps a = noise(400, 3);
    a[c.component][200] = c.value;
    for (detail::series s : {detail::series::displacement, detail::series::acceleration})
      expect_same_bits(a, 0.01, 1, s, {0.01, 0.5}, {0.05});
  }
}

}  // namespace
