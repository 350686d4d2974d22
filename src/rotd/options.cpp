/*
 * Reads rspec-rotd's command line into options: defaults first, then each option in turn, then the
 * single record operand and the period list. Bad usage throws usage_error, which main reports with
 * status 2; a period file that cannot be read throws input_error, which main reports with status
 * 1. --help and --version return at once, so options before them are parsed and checked but
 * nothing after them is.
 */
#include "rotd/options.h"

#include <cmath>
#include <stdexcept>

#include "rotd/numbers.h"
#include "rotd/period_list.h"

namespace rotd {

const char kUsage[] =
    "usage: rspec-rotd [-o OUT] [--force] [--damping H[,H...]] [--periods PERIODS] [--percentiles P[,P...]]\n"
    "                  [--quantity psa|sa|psv|sv|sd] [--upsample auto|N] [--unit gal|g|m/s2]\n"
    "                  [--measures FILE] RECORD\n";

namespace {

[[noreturn]] void refuse(const std::string& what) { throw usage_error{what}; }

std::vector<double> dampings(const std::string& list) {
  std::vector<double> out;
  for (const std::string& item : split_list(list)) {
    double h;
    if (!parse_number(item, h) || !(h >= 0 && h < 1))
      refuse("--damping: '" + item + "' is not in [0, 1) (a fraction of critical: 0.05 for 5 %)");
    out.push_back(h);
  }
  return out;
}

void percentiles(const std::string& list, options& o) {
  // Cleared so that --percentiles replaces the defaults set at the start of parse_options instead
  // of adding to them.
  o.req.percentiles.clear();
  for (const std::string& item : split_list(list)) {
    double p;
    if (!parse_number(item, p) || !(p >= 0 && p <= 100))
      refuse("--percentiles: '" + item + "' is not a number from 0 to 100");
    o.req.percentiles.push_back(p);
  }
}

quantity quantity_named(const std::string& q) {
  if (q == "psa") return quantity::psa;
  if (q == "sa") return quantity::sa;
  if (q == "psv") return quantity::psv;
  if (q == "sv") return quantity::sv;
  if (q == "sd") return quantity::sd;
  refuse("--quantity takes psa, sa, psv, sv or sd, not '" + q + "'");
}

int upsample_factor(const std::string& text) {
  if (text == "auto") return 0;
  double n;
  // The range and integer tests come before the cast, so the conversion to int always fits. k & (k
  // - 1) is 0 only for powers of two: 8 & 7 = 0, but 6 & 5 = 4.
  if (parse_number(text, n) && n >= 1 && n <= 64 && n == std::floor(n)) {
    int k = static_cast<int>(n);
    if ((k & (k - 1)) == 0) return k;
  }
  refuse("--upsample takes auto or a power of two from 1 to 64, not '" + text + "'");
}

recordfile::unit unit_named(const std::string& u) {
  if (u == "gal") return recordfile::unit::gal;
  if (u == "g") return recordfile::unit::g;
  if (u == "m/s2") return recordfile::unit::ms2;
  refuse("--unit takes gal, g or m/s2, not '" + u + "'");
}

}  // namespace

verdict parse_options(int argc, char** argv, options& o) {
  std::string periods = "nga";
  std::vector<std::string> operands;
  // The defaults go through the same parsers as the values the user gives.
  percentiles("0,50,100", o);
  o.req.dampings = {0.05};
  bool options_done = false;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    // An empty word and a lone '-' count as operands, as does every word after '--'.
    if (options_done || a.empty() || a[0] != '-' || a == "-") {
      operands.push_back(a);
      continue;
    }
    if (a == "--") {
      options_done = true;
      continue;
    }
    if (a == "--help" || a == "-h") return verdict::help;
    if (a == "--version") return verdict::version;
    if (a == "--force") {
      o.force = true;
      continue;
    }
    // The options that take a value: "--name VALUE" or "--name=VALUE".
    std::string name = a, value;
    std::string::size_type eq = a.find('=');
    // Only long options split at '='. '-o=x' is not -o with a value and is refused as an unknown
    // option.
    if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
    } else {
      const bool takes_value = a == "-o" || a == "--damping" || a == "--periods" || a == "--percentiles" ||
                               a == "--quantity" || a == "--upsample" || a == "--unit" || a == "--measures";
      if (!takes_value) refuse("unknown option " + a);
      if (k + 1 >= argc) refuse(a + " needs a value");
      value = argv[++k];
    }
    if (name == "-o") o.out = value;
    else if (name == "--damping") o.req.dampings = dampings(value);
    else if (name == "--periods") periods = value;
    else if (name == "--percentiles") percentiles(value, o);
    else if (name == "--quantity") o.req.q = quantity_named(value);
    else if (name == "--upsample") o.req.upsample = upsample_factor(value);
    else if (name == "--unit") o.convert = true, o.to = unit_named(value);
    else if (name == "--measures") o.measures = value;
    else refuse("unknown option " + name);
    // This runs after the option's own parser, so a list option's refusal of its item may come
    // first; for -o and --measures, this is what refuses an empty name.
    if (value.empty()) refuse(name + " needs a value");
  }
  if (operands.size() != 1)
    refuse(operands.empty() ? "no record file" : "one record file at a time, not " + std::to_string(operands.size()));
  o.record = operands[0];

  const bool has_pga = o.req.q == quantity::psa || o.req.q == quantity::sa;
  try {
    o.req.periods = period_list(periods, has_pga);
  } catch (const std::invalid_argument& e) {
    refuse(std::string("--periods: ") + e.what());
  } catch (const period_file_error& e) {
    throw input_error{e.what()};
  }
  // Period 0 stands for the peak ground acceleration, which only psa and sa have.
  if (!has_pga)
    for (double t : o.req.periods)
      if (t == 0) refuse("--periods: period 0 (the peak ground acceleration) goes only with psa and sa");
  // Two empty names are allowed, since only a named -o can clash.
  if (!o.out.empty() && o.out == o.measures) refuse("-o and --measures name the same file");
  return verdict::run;
}

}  // namespace rotd
