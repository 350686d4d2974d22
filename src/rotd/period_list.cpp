/*
 * Turns a period choice string into a list of periods in seconds. The choice can be a named set, a
 * log spacing, a file or a comma list. Every entry, whatever its source, passes the same
 * period_value check. An empty result is rejected.
 */
#include "rotd/period_list.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "layout/table.h"
#include "recordfile/textlines.h"
#include "rotd/engine.h"
#include "rotd/numbers.h"

namespace rotd {
namespace {

double period_value(const std::string& text) {
  double t;
  if (!parse_number(text, t)) throw std::invalid_argument("not a period: '" + text + "'");
  // The test !(t >= 0) rejects NaN as well as negative values; isfinite rejects infinity.
  if (!(t >= 0) || !std::isfinite(t)) throw std::invalid_argument("a period is 0 s or more: '" + text + "'");
  return t;
}

// For example, "0.1,10,3" gives 0.1, then 0.1·100^0.5 = 1, then 10. The last period is set to T2
// exactly rather than computed, so pow cannot round it.
std::vector<double> log_spaced(const std::string& args) {
  std::vector<std::string> parts = split_list(args);
  if (parts.size() != 3) throw std::invalid_argument("log: takes T1,T2,N");
  double t1 = period_value(parts[0]), t2 = period_value(parts[1]);
  double n;
  if (!parse_number(parts[2], n) || n != std::floor(n) || n < 2 || n > 100000)
    throw std::invalid_argument("log: N is a whole number from 2 to 100000: '" + parts[2] + "'");
  if (!(t1 > 0) || !(t2 > t1)) throw std::invalid_argument("log: takes 0 < T1 < T2");
  const int count = static_cast<int>(n);
  std::vector<double> out;
  for (int k = 0; k < count; ++k)
    out.push_back(k == count - 1 ? t2 : t1 * std::pow(t2 / t1, static_cast<double>(k) / (count - 1)));
  return out;
}

// One period a line, blank lines passed over, the file read in text mode.
std::vector<double> from_file(const std::string& name) {
  // errno is cleared first so a stale value is not reported; if the open sets none, EIO is used.
  errno = 0;
  std::ifstream in(name, std::ios::binary);
  if (!in) throw period_file_error(name + ": " + std::strerror(errno ? errno : EIO));
  std::vector<double> out;
  long long number = 0;
  // The count includes blank lines, so a reported line number matches the file as shown in an
  // editor.
  recordfile::line_cutter cut([&](std::string_view line) {
    ++number;
    const std::string t = trimmed(std::string(line));
    if (t.empty()) return;
    try {
      out.push_back(period_value(t));
    } catch (const std::invalid_argument& e) {
      throw period_file_error(name + ":" + std::to_string(number) + ": " + e.what());
    }
  });
  char buf[1 << 14];
  while (!cut.ended() && in.read(buf, sizeof buf).gcount() > 0) cut.add(std::string_view(buf, in.gcount()));
  if (in.bad() || (!in.eof() && in.fail() && !cut.ended())) throw period_file_error(name + ": cannot be read");
  cut.finish();
  return out;
}

}  // namespace

std::vector<double> period_list(const std::string& choice, bool with_zero) {
  std::vector<double> out;
  if (choice == "nga") {
    for (double t : nga_periods())
      if (t > 0 || with_zero) out.push_back(t);
  } else if (choice == "table") {
    // The decimal periods j × 0.05 s (the program itself forms them in float).
    const double per_second = 1 / static_cast<double>(layout::kPeriodStep);
    // per_second is about 20 computed from the float step; rounding it gives exactly 20. So j = 3
    // yields 3/20 = 0.15 in double, not the float product.
    for (int j = 1; j <= layout::kPeriods; ++j) out.push_back(j / std::round(per_second));
  } else if (choice.rfind("log:", 0) == 0) {
    out = log_spaced(choice.substr(4));
  } else if (choice.rfind("@", 0) == 0) {
    out = from_file(choice.substr(1));
  } else {
    for (const std::string& p : split_list(choice)) out.push_back(period_value(p));
  }
  if (out.empty()) throw std::invalid_argument("no periods in '" + choice + "'");
  return out;
}

}  // namespace rotd
