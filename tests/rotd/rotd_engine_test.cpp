// The engine's closed forms and invariances, the percentile rule, the
// oscillator against the spectrum program's own table, and the upsampling
// accuracy contract on the real records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "rotd/engine.h"
#include "rotd/internal.h"
#include "support/process.h"
#include "support/record_text.h"

namespace {

using rotd::quantity;
using rows = std::vector<rotd::row>;
using comps = std::array<std::vector<double>, 3>;

rows run(const comps& a, double dt, std::vector<double> periods, quantity q = quantity::psa,
         int upsample = 1, std::vector<double> dampings = {0.05},
         std::vector<double> pct = {0, 50, 100}) {
  rotd::request r;
  r.periods = std::move(periods);
  r.dampings = std::move(dampings);
  r.percentiles = std::move(pct);
  r.q = q;
  r.upsample = upsample;
  return rotd::spectra(a, dt, r);
}

// A made-up ground motion: noise through a two-pole filter under a smooth
// envelope, from a fixed seed.
std::vector<double> motion(std::size_t n, double dt, std::uint64_t seed) {
  std::vector<double> g(n);
  double y1 = 0, y2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double u = (double)(seed >> 11) / 9007199254740992.0 - 0.5;
    const double y = u + 1.6 * y1 - 0.7 * y2;
    y2 = y1;
    y1 = y;
    const double t = i * dt;
    g[i] = 50 * y * t * std::exp(-t / 3);
  }
  return g;
}

comps loma() {
  const testrec::record r = testrec::read(RSPEC_SOURCE_DIR "/examples/loma_prieta.dat");
  EXPECT_TRUE(r.ok);
  return r.a;
}

double rel(double a, double b) { return std::fabs(a - b) / std::max(std::fabs(b), 1e-300); }

// Motion along one direction φ: the least direction sees nothing, the
// largest the motion's own peak, found at φ.
TEST(RotdClosedForms, MotionAlongOneDirection) {
  const double dt = 0.01;
  const std::vector<double> g = motion(3000, dt, 7);
  const comps only{g, std::vector<double>(g.size(), 0.0), g};
  for (double deg : {0.0, 30.0, 90.0, 137.0}) {
    SCOPED_TRACE(deg);
    const double c = std::cos(deg * std::numbers::pi / 180), s = std::sin(deg * std::numbers::pi / 180);
    comps a = only;
    for (std::size_t i = 0; i < g.size(); ++i) {
      a[0][i] = c * g[i];
      a[1][i] = s * g[i];
    }
    for (int up : {1, 2}) {
      const rows along = run(only, dt, {0, 0.1, 1}, quantity::psa, up);
      const rows got = run(a, dt, {0, 0.1, 1}, quantity::psa, up);
      for (std::size_t i = 0; i < got.size(); ++i) {
        const double peak = along[i].h1;
        EXPECT_LE(got[i].rotd[0], 1e-12 * peak);
        EXPECT_LT(rel(got[i].rotd[2], peak), 1e-12);
        EXPECT_LT(rel(got[i].v, peak), 1e-12);
        EXPECT_LT(rel(got[i].gm, std::sqrt(std::fabs(c) * std::fabs(s)) * peak), 1e-9);
      }
    }
  }
}

// Circular motion of one amplitude, brought up slowly and smoothly so that
// no transient favours a direction: every direction sees the same peak.
TEST(RotdClosedForms, CircularMotionIsTheSameInEveryDirection) {
  const double dt = 0.01, f = 1.3;
  comps a;
  for (int i = 0; i < 4000; ++i) {
    const double t = i * dt, rise = std::sin(std::numbers::pi / 2 * std::min(1.0, t / 15));
    const double env = rise * rise;
    a[0].push_back(100 * env * std::cos(2 * std::numbers::pi * f * t));
    a[1].push_back(100 * env * std::sin(2 * std::numbers::pi * f * t));
    a[2].push_back(0);
  }
  for (quantity q : {quantity::psa, quantity::sv})
    for (const rotd::row& r : run(a, dt, {0.2, 0.7, 1.5}, q, 1, {0.05}, {0, 50, 100})) {
      SCOPED_TRACE(r.period);
      EXPECT_LT(rel(r.rotd[0], r.rotd[2]), 2e-3);
      EXPECT_LT(rel(r.rotd[1], r.rotd[2]), 2e-3);
      EXPECT_LT(rel(r.h1, r.h2), 2e-3);
    }
}

// Turning the two horizontals by whole degrees, or swapping them, only
// relabels the 180 directions; scaling the record scales every value (by a
// power of two, exactly).
TEST(RotdInvariance, RotationSwapAndScale) {
  const comps a = loma();
  const double dt = 0.005;
  const std::vector<double> periods{0, 0.05, 0.3, 2};
  const std::vector<double> pct{0, 10, 50, 90, 100};
  const rows base = run(a, dt, periods, quantity::psa, 2, {0.05}, pct);

  for (int deg : {1, 37, 90, 179}) {
    SCOPED_TRACE(deg);
    const double c = std::cos(deg * std::numbers::pi / 180), s = std::sin(deg * std::numbers::pi / 180);
    comps t = a;
    for (std::size_t i = 0; i < a[0].size(); ++i) {
      t[0][i] = c * a[0][i] + s * a[1][i];
      t[1][i] = -s * a[0][i] + c * a[1][i];
    }
    const rows got = run(t, dt, periods, quantity::psa, 2, {0.05}, pct);
    for (std::size_t i = 0; i < got.size(); ++i)
      for (std::size_t p = 0; p < pct.size(); ++p) EXPECT_LT(rel(got[i].rotd[p], base[i].rotd[p]), 1e-9);
  }

  const rows swapped = run({a[1], a[0], a[2]}, dt, periods, quantity::psa, 2, {0.05}, pct);
  comps scaled = a, by3 = a;
  for (int c = 0; c < 3; ++c)
    for (std::size_t i = 0; i < a[c].size(); ++i) {
      scaled[c][i] *= 4;
      by3[c][i] *= 3;
    }
  const rows x4 = run(scaled, dt, periods, quantity::psa, 2, {0.05}, pct);
  const rows x3 = run(by3, dt, periods, quantity::psa, 2, {0.05}, pct);
  for (std::size_t i = 0; i < base.size(); ++i) {
    EXPECT_EQ(swapped[i].h1, base[i].h2);
    EXPECT_EQ(swapped[i].h2, base[i].h1);
    EXPECT_EQ(x4[i].h1, 4 * base[i].h1);
    EXPECT_EQ(x4[i].v, 4 * base[i].v);
    EXPECT_LT(rel(x3[i].gm, 3 * base[i].gm), 1e-12);
    for (std::size_t p = 0; p < pct.size(); ++p) {
      EXPECT_LT(rel(swapped[i].rotd[p], base[i].rotd[p]), 1e-12);
      EXPECT_EQ(x4[i].rotd[p], 4 * base[i].rotd[p]);
      EXPECT_LT(rel(x3[i].rotd[p], 3 * base[i].rotd[p]), 1e-12);
    }
  }
}

// Percentiles by linear interpolation between the order statistics of the
// 180 values, against a sort written out here.
TEST(RotdPercentile, AgainstADirectSort) {
  std::array<double, 180> v;
  std::uint64_t seed = 3;
  for (double& x : v) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    x = (double)(seed >> 20);
  }
  std::array<double, 180> s = v;
  std::sort(s.begin(), s.end());
  struct {
    double p, want;
  } cases[] = {
      {0, s[0]},
      {100, s[179]},
      {50, (s[89] + s[90]) / 2},
      {25, s[44] + 0.75 * (s[45] - s[44])},
      {99.9, s[178] + (179 * 0.999 - 178) * (s[179] - s[178])},
      {100.0 / 179, s[1]},
  };
  for (const auto& c : cases) EXPECT_LT(rel(rotd::percentile(v, c.p), c.want), 1e-14) << c.p;
  v[17] = std::nan("");
  EXPECT_TRUE(std::isnan(rotd::percentile(v, 50)));
}

// Period 0: the peak ground acceleration of the samples as given, not of the
// upsampled record; the same for psa and sa and every damping.
TEST(RotdPeriodZero, IsThePeakOfTheSamplesAsGiven) {
  const comps a = loma();
  double p1 = 0, p3 = 0;
  for (std::size_t i = 0; i < a[0].size(); ++i) {
    p1 = std::max(p1, std::fabs(a[0][i]));
    p3 = std::max(p3, std::fabs(a[2][i]));
  }
  const std::array<double, 180> dir = rotd::directional_peaks(a[0].data(), a[1].data(), a[0].size());
  for (quantity q : {quantity::psa, quantity::sa}) {
    const rows r = run(a, 0.005, {0}, q, 8, {0.02, 0.2});
    for (const rotd::row& x : r) {
      EXPECT_EQ(x.h1, p1);
      EXPECT_EQ(x.v, p3);
      EXPECT_EQ(x.rotd[0], *std::min_element(dir.begin(), dir.end()));
      EXPECT_EQ(x.rotd[2], *std::max_element(dir.begin(), dir.end()));
    }
  }
}

// A constant ground acceleration A from the first sample on, the oscillator
// at rest before it: x(t) = -A/w^2 (1 - e^(-hwt) (cos wd t + h/sqrt(1-h^2)
// sin wd t)), whose peaks are closed forms. The periods are whole numbers
// of samples, so that undamped peaks fall on samples.
TEST(RotdOscillator, ConstantLoadFromRest) {
  const double dt = 0.001, big = 1.0;
  const comps a{std::vector<double>(4001, big), std::vector<double>(4001, 0.0), std::vector<double>(4001, big)};
  for (double h : {0.0, 0.2})
    for (double t : {0.5, 2.0}) {
      SCOPED_TRACE("h=" + std::to_string(h) + " T=" + std::to_string(t));
      const double w = 2 * std::numbers::pi / t, wd = w * std::sqrt(1 - h * h);
      const double overshoot = std::exp(-std::numbers::pi * h / std::sqrt(1 - h * h));
      const double tol = h == 0 ? 1e-9 : 1e-5;
      const double peak = big / (w * w) * (1 + overshoot);
      const rows sd = run(a, dt, {t}, quantity::sd, 1, {h});
      EXPECT_LT(rel(sd[0].h1, peak), tol);
      EXPECT_LT(rel(run(a, dt, {t}, quantity::psa, 1, {h})[0].rotd[2], w * w * peak), tol);
      EXPECT_LT(rel(run(a, dt, {t}, quantity::psv, 1, {h})[0].h1, w * peak), tol);
      EXPECT_LT(rel(sd[0].v, sd[0].h1), 1e-12);
      EXPECT_EQ(sd[0].h2, 0);
      // Velocity: A/wd e^(-hwt) sin(wd t), largest where tan(wd t) = wd/(hw).
      const double tv = std::atan2(wd, h * w) / wd;
      const rows sv = run(a, dt, {t}, quantity::sv, 1, {h});
      EXPECT_LT(rel(sv[0].h1, big / wd * std::exp(-h * w * tv) * std::sin(wd * tv)), tol);
    }
}

// A record whose first sample is zero starts at rest either way, so the
// spectrum program's table (two decimals) holds the components' sa, sv and
// sd at its periods.
TEST(RotdOscillator, AgreesWithTheSpectrumProgramsTable) {
  testsupport::temp_dir dir;
  std::filesystem::copy_file(RSPEC_SOURCE_DIR "/examples/quake.dat", dir / "quake.dat");
  testsupport::run_options o;
  o.cwd = dir.path();
  const testsupport::outcome out = testsupport::run({RSPEC_PROGRAM}, "quake.dat\n0.05\nt.csv\n", o);
  ASSERT_EQ(out.status, 0) << out.err;
  std::istringstream table(testsupport::read_file(dir / "t.csv"));
  std::string line;
  std::getline(table, line);
  std::vector<std::array<double, 10>> t;
  while (std::getline(table, line)) {
    std::array<double, 10> v;
    std::istringstream ls(line);
    char comma;
    for (int i = 0; i < 10; ++i) ls >> v[i] >> comma;
    t.push_back(v);
  }
  ASSERT_EQ(t.size(), 300u);

  const testrec::record q = testrec::read(RSPEC_SOURCE_DIR "/examples/quake.dat");
  const std::size_t picks[] = {0, 1, 5, 19, 59, 139, 299};
  std::vector<double> periods;
  for (std::size_t i : picks) periods.push_back(t[i][0]);
  // Column of component c's acceleration, velocity, displacement: 1+c, 4+c, 7+c.
  const struct {
    quantity q;
    int column;
  } kinds[] = {{quantity::sa, 1}, {quantity::sv, 4}, {quantity::sd, 7}};
  for (const auto& k : kinds) {
    const rows r = run(q.a, q.dt, periods, k.q, 1);
    for (std::size_t i = 0; i < r.size(); ++i) {
      const auto& want = t[picks[i]];
      EXPECT_NEAR(r[i].h1, want[k.column], 0.01) << r[i].period;
      EXPECT_NEAR(r[i].h2, want[k.column + 1], 0.01) << r[i].period;
      EXPECT_NEAR(r[i].v, want[k.column + 2], 0.01) << r[i].period;
    }
  }
}

// The interpolated record passes through the samples, follows a
// band-limited signal between them, and a record's end does not wrap round
// onto its start.
TEST(RotdUpsampling, InterpolatesWithoutWrappingRound) {
  const double dt = 0.01;
  const std::size_t n = 1001;
  comps a;
  a[0] = motion(n, dt, 9);
  for (std::size_t i = 0; i < n; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / (n - 1));
    a[1].push_back(hann * std::sin(2 * std::numbers::pi * 7.3 * i * dt));
  }
  a[2].assign(n, 0.0);
  a[2][n - 1] = 1000;  // a spike as the last sample
  const rotd::detail::upsampler up(a, dt);
  for (int f : {2, 4, 16}) {
    SCOPED_TRACE(f);
    const rotd::detail::fine_record r = up.at(f);
    ASSERT_EQ(r.a[0].size(), (n - 1) * f + 1);
    double top = 0, off = 0, sine = 0, wrap = 0;
    for (std::size_t i = 0; i < n; ++i) {
      top = std::max(top, std::fabs(a[0][i]));
      off = std::max(off, std::fabs(r.a[0][i * f] - a[0][i]));
    }
    for (std::size_t j = 0; j < r.a[1].size(); ++j) {
      const double t = j * dt / f, hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * t / ((n - 1) * dt));
      sine = std::max(sine, std::fabs(r.a[1][j] - hann * std::sin(2 * std::numbers::pi * 7.3 * t)));
    }
    for (std::size_t j = 0; j < (std::size_t)f * 10; ++j) wrap = std::max(wrap, std::fabs(r.a[2][j]));
    EXPECT_LT(off, 1e-12 * top);
    EXPECT_LT(sine, 1e-4);
    EXPECT_LT(wrap, 1000 * 1e-3);
  }
}

// The automatic factor keeps h1, h2, RotD50 and RotD100 within 0.1 % of the
// 64x result, and RotD0 and v within 0.1 % of RotD100, on the real records
// (a few periods here, among them each record's worst; the benchmark
// folder's sweep covers them all).
TEST(RotdUpsampling, AutomaticFactorIsWithinATenthOfAPercentOf64x) {
  // The Tonopah record (100 Hz) is made from its three published files by
  // the importer, where they are there.
  testsupport::temp_dir dir;
  const std::string data = RSPEC_SOURCE_DIR "/../shared/data/cosmos_tonopah_2020";
  std::vector<std::string> records{RSPEC_SOURCE_DIR "/examples/loma_prieta.dat"};
  if (std::filesystem::exists(data)) {
    const std::string c = data + "/NCMDH--n.00725272.HN";
    const testsupport::outcome made = testsupport::run(
        {IMPORT_PROGRAM, "-o", (dir / "tonopah.dat").string(), c + "E.--.V1c", c + "N.--.V1c", c + "Z.--.V1c"}, "");
    ASSERT_EQ(made.status, 0) << made.err;
    records.push_back((dir / "tonopah.dat").string());
  } else {
    std::printf("skipped the Tonopah record: %s is not there\n", data.c_str());
  }
  for (const std::string& path : records) {
    const testrec::record r = testrec::read(path);
    ASSERT_TRUE(r.ok) << path;
    const std::vector<double> periods{0.01, 0.042, 0.09, 0.46, 20};
    for (double h : {0.02, 0.2}) {
      const rows ref = run(r.a, r.dt, periods, quantity::psa, 64, {h});
      const rows got = run(r.a, r.dt, periods, quantity::psa, 0, {h});
      for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(path + " T=" + std::to_string(periods[i]) + " h=" + std::to_string(h));
        const double top = ref[i].rotd[2];
        EXPECT_LT(rel(got[i].h1, ref[i].h1), 1e-3);
        EXPECT_LT(rel(got[i].h2, ref[i].h2), 1e-3);
        EXPECT_LT(rel(got[i].rotd[1], ref[i].rotd[1]), 1e-3);
        EXPECT_LT(rel(got[i].rotd[2], top), 1e-3);
        EXPECT_LT(std::fabs(got[i].rotd[0] - ref[i].rotd[0]) / top, 1e-3);
        EXPECT_LT(std::fabs(got[i].v - ref[i].v) / top, 1e-3);
      }
    }
  }
}

TEST(RotdRequest, RefusesWhatItCannotCompute) {
  const comps a{std::vector<double>{0, 1, 2}, {0, 1, 2}, {0, 1, 2}};
  struct {
    const char* why;
    comps rec;
    double dt;
    std::vector<double> periods, dampings, pct;
    quantity q;
    int up;
  } cases[] = {
      {"one sample", {std::vector<double>{1}, {1}, {1}}, 0.01, {1}, {0.05}, {50}, quantity::psa, 1},
      {"unequal components", {std::vector<double>{1, 2}, {1}, {1, 2}}, 0.01, {1}, {0.05}, {50}, quantity::psa, 1},
      {"step 0", a, 0, {1}, {0.05}, {50}, quantity::psa, 1},
      {"negative period", a, 0.01, {-1}, {0.05}, {50}, quantity::psa, 1},
      {"period 1e-200 s", a, 0.01, {1e-200}, {0.05}, {50}, quantity::psa, 1},
      {"period 0 for sd", a, 0.01, {0}, {0.05}, {50}, quantity::sd, 1},
      {"period 0 for psv", a, 0.01, {0}, {0.05}, {50}, quantity::psv, 1},
      {"damping 1", a, 0.01, {1}, {1}, {50}, quantity::psa, 1},
      {"damping 5 (a percentage)", a, 0.01, {1}, {5}, {50}, quantity::psa, 1},
      {"negative damping", a, 0.01, {1}, {-0.01}, {50}, quantity::psa, 1},
      {"percentile above 100", a, 0.01, {1}, {0.05}, {100.5}, quantity::psa, 1},
      {"factor 3", a, 0.01, {1}, {0.05}, {50}, quantity::psa, 3},
      {"factor -2", a, 0.01, {1}, {0.05}, {50}, quantity::psa, -2},
  };
  for (const auto& c : cases) {
    rotd::request r;
    r.periods = c.periods;
    r.dampings = c.dampings;
    r.percentiles = c.pct;
    r.q = c.q;
    r.upsample = c.up;
    EXPECT_THROW(rotd::spectra(c.rec, c.dt, r), std::invalid_argument) << c.why;
  }
}

}  // namespace
