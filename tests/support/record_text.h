#pragma once
// A record file read simply, for the engine's tests and benchmark: a header
// line, then "time a1 a2 a3" per line. No checks beyond what the numbers
// need; the step is the mean one.
#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace testrec {

struct record {
  std::array<std::vector<double>, 3> a;
  double dt = 0;
  bool ok = false;
};

inline record read(const std::string& path) {
  record r;
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return r;
  double t0 = 0, t1 = 0;
  std::size_t n = 0;
  while (std::getline(in, line)) {
    const char* p = line.c_str();
    double v[4];
    int got = 0;
    for (; got < 4; ++got) {
      char* end;
      v[got] = std::strtod(p, &end);
      if (end == p) break;
      p = end;
    }
    if (got == 0) continue;
    if (got != 4) return r;
    if (n == 0) t0 = v[0];
    t1 = v[0];
    for (int c = 0; c < 3; ++c) r.a[c].push_back(v[c + 1]);
    ++n;
  }
  if (n < 2) return r;
  r.dt = (t1 - t0) / (double)(n - 1);
  r.ok = true;
  return r;
}

}  // namespace testrec
