#include "import/assemble.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "import/limits.h"

namespace import {

namespace {

// How far from a whole number of samples a start offset may be.
constexpr double kStartTolerance = 1e-3;
// How far apart, relatively, intervals may be and still be one.
constexpr double kIntervalTolerance = 1e-6;

using problem_list = std::vector<std::string>;

std::string samples(long long n) { return std::to_string(n) + (n == 1 ? " sample" : " samples"); }

std::string number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

std::string where(const channel& c, int line) { return c.file + ":" + std::to_string(line) + ": "; }

// A header word: the label cut so that it and "(unit)" make at most 20 characters.
std::string header_word(const std::string& label, unit u) {
  std::string tail = std::string("(") + unit_word(u) + ")";
  return label.substr(0, 20 - tail.size()) + tail;
}

// "a.at2 (H360), b.v2 (H270, UP)": the files in the order met, each with
// its components.
std::string files_and_labels(const std::vector<channel>& all) {
  std::string out;
  for (size_t k = 0; k < all.size(); ++k) {
    const bool new_file = k == 0 || all[k].file != all[k - 1].file;
    if (new_file) out += (k == 0 ? "" : "), ") + all[k].file + " (";
    else out += ", ";
    out += all[k].label;
  }
  return out + ")";
}

// The columns: the two horizontals in the order met, then the vertical
// (none with --no-vertical when there is none).
bool pick(const std::vector<channel>& all, const assembly_options& o, std::vector<const channel*>& cols,
          problem_list& problems) {
  const size_t before = problems.size();
  std::vector<const channel*> h, v;
  for (const channel& c : all) (c.vertical ? v : h).push_back(&c);
  if (h.size() != 2) {
    std::string names;
    for (const channel* c : h) names += " " + c->label + " (" + c->file + ")";
    const channel& at = h.empty() ? all.front() : *h.back();
    problems.push_back(where(at, at.line) + std::to_string(h.size()) +
                       " horizontal components found, the record takes two" +
                       (names.empty() ? std::string() : ":" + names));
  }
  if (v.size() > 1)
    problems.push_back(where(*v[1], v[1]->line) + std::to_string(v.size()) +
                       " vertical components found, the record takes one");
  if (v.empty() && !o.no_vertical)
    problems.push_back("no vertical component in " + files_and_labels(all) +
                       " (--no-vertical writes a zero column instead)");
  if (problems.size() != before) return false;
  cols = {h[0], h[1]};
  if (!v.empty()) cols.push_back(v[0]);
  return true;
}

// One interval, that of the first column: the others within a relative
// 1e-6 of it. The times are read as floats by the spectrum program: the
// interval must be one, and so must the time of the last row it holds.
bool check_intervals(const std::vector<const channel*>& cols, problem_list& problems) {
  const size_t before = problems.size();
  const double dt = cols[0]->dt;
  for (const channel* c : cols)
    if (std::fabs(c->dt - dt) > kIntervalTolerance * dt)
      problems.push_back(where(*c, c->dt_line) + "sampling interval " + number(c->dt) + " s differs from " +
                         number(dt) + " s of " + cols[0]->file + " (components are never resampled)");
  if (problems.size() != before) return false;
  if (!(static_cast<float>(dt) > 0.0f) || !(dt * kCapacity <= FLT_MAX)) {
    problems.push_back(where(*cols[0], cols[0]->dt_line) + "sampling interval " + number(dt) +
                       " s: the times it gives are beyond the range of a float");
    return false;
  }
  return true;
}

// Where each column starts, in samples after the earliest: when every
// column has a start time, each must start a whole number of samples after
// the earliest; otherwise all start together.
bool align(const std::vector<const channel*>& cols, std::vector<long long>& skip, problem_list& problems) {
  skip.assign(cols.size(), 0);
  for (const channel* c : cols)
    if (!c->has_start) return true;
  // Start times relative to the first column's.
  std::vector<double> start;
  for (const channel* c : cols)
    start.push_back(static_cast<double>(c->start_day - cols[0]->start_day) * 86400.0 +
                    (c->start_second - cols[0]->start_second));
  double first = 0;
  for (double s : start) first = std::min(first, s);
  const size_t before = problems.size();
  for (size_t k = 0; k < cols.size(); ++k) {
    const double offset = (start[k] - first) / cols[0]->dt;
    const double whole = std::round(offset);
    if (std::fabs(offset - whole) > kStartTolerance)
      problems.push_back(where(*cols[k], cols[k]->line) + "starts " + number(offset) +
                         " samples after the earliest component: not a whole number of samples");
    // An offset beyond any record leaves nothing in common; held to a size
    // that the sample counts cannot overflow with.
    skip[k] = static_cast<long long>(std::min(whole, 1e15));
  }
  return problems.size() == before;
}

// The rows all columns have from the latest start on; `from` gets each
// column's first sample, and a note says what each leaves out. 0 when none.
long long common_rows(const std::vector<const channel*>& cols, const std::vector<long long>& skip,
                      std::vector<long long>& from, record& r, problem_list& problems) {
  long long latest = 0;
  for (long long s : skip) latest = std::max(latest, s);
  long long rows = 0;
  for (size_t k = 0; k < cols.size(); ++k) {
    from.push_back(latest - skip[k]);
    const long long left = static_cast<long long>(cols[k]->values.size()) - from[k];
    rows = k == 0 ? left : std::min(rows, left);
  }
  if (rows <= 0) {
    problems.push_back(where(*cols[0], cols[0]->line) + "the components have no samples in common");
    return 0;
  }
  for (size_t k = 0; k < cols.size(); ++k) {
    const long long dropped = static_cast<long long>(cols[k]->values.size()) - rows;
    if (dropped <= 0) continue;
    std::string parts;
    if (from[k] > 0) parts = samples(from[k]) + " before the common start";
    if (dropped - from[k] > 0)
      parts += (parts.empty() ? "" : " and ") + samples(dropped - from[k]) + " after the common end";
    r.notes.push_back(cols[k]->file + ": " + cols[k]->label + ": left out " + parts);
  }
  return rows;
}

// The rows the record keeps against the spectrum program's capacity: all
// of them within it or with --no-limit (up to the largest record written),
// the first kCapacity with --truncate, none (refused) otherwise.
long long apply_capacity(long long rows, const channel& first, const assembly_options& o, record& r,
                         problem_list& problems) {
  if (rows <= kCapacity) return rows;
  const std::string cap = std::to_string(kCapacity);
  if (o.no_limit && rows > kMaxSamples) {
    problems.push_back(where(first, first.line) + std::to_string(rows) + " samples exceed the " +
                       std::to_string(kMaxSamples) + " of the largest record this program writes (--truncate keeps the first " +
                       cap + ")");
    return 0;
  }
  if (o.no_limit) {
    r.notes.push_back("wrote all " + std::to_string(rows) +
                      " samples (--no-limit): rspec itself refuses a record of more than " + cap + " rows");
    return rows;
  }
  if (o.truncate) {
    r.notes.push_back("kept the first " + cap + " of " + std::to_string(rows) + " samples (--truncate)");
    return kCapacity;
  }
  problems.push_back(where(first, first.line) + std::to_string(rows) + " samples exceed the program's capacity of " +
                     cap + " (--truncate keeps the first " + cap + ", --no-limit all)");
  return 0;
}

// The columns in the output unit: converted in double, rounded once to
// float; a zero column for a missing vertical.
bool convert(const std::vector<const channel*>& cols, const std::vector<long long>& from, long long rows,
             const assembly_options& o, record& r, problem_list& problems) {
  r.words[0] = "time(s)";
  for (size_t k = 0; k < 3; ++k) {
    std::vector<float>& col = r.columns[k];
    if (k == cols.size()) {
      r.words[3] = header_word("NO-VERTICAL", o.out);
      col.assign(rows, 0.0f);
      r.notes.push_back("no vertical component: column 3 is zeros (--no-vertical)");
      continue;
    }
    const channel& c = *cols[k];
    r.words[k + 1] = header_word(c.label, o.out);
    col.reserve(rows);
    for (long long i = 0; i < rows; ++i) {
      double x = c.values[from[k] + i];
      if (c.u != o.out) x = x * gal_per(c.u) / gal_per(o.out);
      if (!(std::fabs(x) <= FLT_MAX)) {
        problems.push_back(where(c, c.line) + "sample " + std::to_string(from[k] + i + 1) +
                           " is beyond the range of a float");
        return false;
      }
      col.push_back(static_cast<float>(x));
    }
  }
  return true;
}

// What the user should know of the record written: uncorrected input, and
// the table's two decimals in g.
void caution_notes(const std::vector<const channel*>& cols, const assembly_options& o, record& r) {
  std::string uncorrected;
  for (const channel* c : cols)
    if (c->uncorrected) uncorrected += (uncorrected.empty() ? "" : ", ") + c->label;
  if (!uncorrected.empty())
    r.notes.push_back("uncorrected acceleration in " + uncorrected +
                      ": as recorded (COSMOS Volume 1, SMC uncorrected), no baseline correction, no filtering");
  if (o.out == unit::g)
    r.notes.push_back("rspec's table keeps two decimals: in g most Sv and Sd print 0.00 (gal keeps them)");
}

}  // namespace

record assemble(const std::vector<channel>& all, const assembly_options& o, std::vector<std::string>& problems) {
  record r;
  std::vector<const channel*> cols;
  std::vector<long long> skip, from;
  if (!pick(all, o, cols, problems) || !check_intervals(cols, problems) || !align(cols, skip, problems))
    return r;
  long long rows = common_rows(cols, skip, from, r, problems);
  if (rows > 0) rows = apply_capacity(rows, *cols[0], o, r, problems);
  if (rows == 0) return r;
  r.dt = cols[0]->dt;
  if (convert(cols, from, rows, o, r, problems)) caution_notes(cols, o, r);
  return r;
}

}  // namespace import
