// Reading a record file: the header line, then rows of exactly four numbers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>

#include "recordfile/recordfile.h"
#include "recordfile/textlines.h"

namespace recordfile {

std::string refusal::text() const {
  return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what();
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The values of a line: separated by blanks or tabs, or by one comma with
// blanks around it allowed. The forms that free-form input reads as
// something other than four values are refused here, by what they are.
// Returns the problem, or "" (no values at all for a blank line).
std::string split(std::string_view s, std::vector<std::string_view>& out) {
  size_t i = 0;
  const size_t n = s.size();
  auto skip = [&] {
    while (i < n && is_blank(s[i])) ++i;
  };
  skip();
  if (i == n) return "";
  // Each pass takes one value and at most one comma, so "1,2" and "1 , 2" give two values, while
  // "1,,2" comes back here on the second comma and is refused.
  for (;;) {
    if (s[i] == ',') return "a null value: a comma with no value before it";
    const size_t from = i;
    while (i < n && !is_blank(s[i]) && s[i] != ',') ++i;
    std::string_view v = s.substr(from, i - from);
    // A value is checked for these forms before it is taken, so "3*0.5" is refused as a repeat
    // count, not later as not a number.
    if (v.find('/') != std::string_view::npos)
      return "\"" + std::string(v) + "\": a slash ends a row's values early (null values)";
    if (v.find('*') != std::string_view::npos)
      return "\"" + std::string(v) + "\": a repeat count; write each value";
    if (v.find_first_of("'\"") != std::string_view::npos)
      return "\"" + std::string(v) + "\": a quoted text";
    out.push_back(v);
    skip();
    if (i == n) return "";
    if (s[i] == ',') {
      ++i;
      skip();
      if (i == n) return "a null value: a comma with no value after it";
    }
  }
}

}  // namespace

bool read_number(std::string_view t, double& v) {
  std::string s(t);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  // ".5" and "5." have one digit each; a lone point or sign has none.
  if (digits == 0) return false;
  if (i < s.size() && std::strchr("EeDd", s[i])) {
    // strtod takes only e or E before an exponent, so a D or d is rewritten in the copy: "1.5D3"
    // reads as 1500.
    s[i++] = 'e';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (i != s.size()) return false;
  // Beyond a double, strtod gives an infinity, which take() then refuses.
  v = std::strtod(s.c_str(), nullptr);
  return true;
}

namespace {

std::string count_of(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Takes a file's lines one by one.
class reader {
 public:
  explicit reader(std::string name) : name_(std::move(name)) {}

  void take(std::string_view text) {
    ++line_;
    std::vector<std::string_view> v;
    std::string problem = split(text, v);
    if (!problem.empty()) refuse(line_, problem);
    if (line_ == 1) return header(v);
    // A blank line is only remembered: blank lines may end the file, and the first of them is
    // named once a row follows.
    if (v.empty()) {
      if (blank_ == 0) blank_ = line_;
      return;
    }
    if (blank_ != 0) refuse(blank_, "an empty line among the rows");
    if (v.size() != 4)
      refuse(line_, count_of(v.size(), "value", "values") +
                        (v.size() < 4 ? "; a row is four values on one line (time a1 a2 a3)"
                                      : "; a row is four values (time a1 a2 a3)"));
    double x[4];
    for (int k = 0; k < 4; ++k) {
      if (!read_number(v[k], x[k])) refuse(line_, "\"" + std::string(v[k]) + "\" is not a number");
      if (!std::isfinite(x[k]))
        refuse(line_, "\"" + std::string(v[k]) + "\" is beyond the range of a double");
    }
    // Stored only after all four values pass, so the columns keep equal lengths.
    r_.time.push_back(x[0]);
    for (int k = 0; k < 3; ++k) r_.a[k].push_back(x[k + 1]);
  }

  record finish() {
    // No line at all: an empty file, or one whose first byte is Ctrl-Z.
    if (line_ == 0) refuse(0, "an empty file: no header line");
    const size_t n = r_.time.size();
    if (n < 2) refuse(0, count_of(n, "sample", "samples") + "; a record takes at least two");
    const long long first_row = 2;
    const std::vector<double>& t = r_.time;
    // Times 0, 0.01, 0.02 give dt = 0.01; a step is then refused when it is more than 0.0001 from
    // it.
    r_.dt = (t.back() - t.front()) / static_cast<double>(n - 1);
    // Times that do not rise, or whose span overflows to an infinity, are refused at the last
    // row's line.
    if (!(r_.dt > 0) || !std::isfinite(r_.dt))
      refuse(first_row + static_cast<long long>(n) - 1,
             "the last time is not after the first: the times must increase");
    for (size_t i = 1; i < n; ++i) {
      const double step = t[i] - t[i - 1];
      if (std::fabs(step - r_.dt) > 0.01 * r_.dt)
        refuse(first_row + static_cast<long long>(i),
               "uneven sampling: a step of " + double_text(step) + " s from the row before, where the mean step is " +
                   double_text(r_.dt) + " s (more than 1 % off)");
    }
    return std::move(r_);
  }

 private:
  [[noreturn]] void refuse(long long line, const std::string& what) const { throw refusal(name_, line, what); }

  void header(const std::vector<std::string_view>& v) {
    if (v.size() != 4)
      refuse(1, "the header line has " + count_of(v.size(), "word", "words") +
                    "; it takes four (time and the three components)");
    for (int k = 0; k < 4; ++k) r_.words[k] = std::string(v[k]);
    // "t H1(gal) H2(g) UP": header_unit gives none while H1(gal) names gal, so the header is
    // refused.
    r_.u = header_unit(r_.words);
    // No unit, though a word names one: the words name different units.
    if (r_.u == unit::none)
      for (const std::string& w : r_.words)
        if (word_unit(w) != unit::none) refuse(1, "the header words name different units");
  }

  std::string name_;
  record r_;
  long long line_ = 0;
  long long blank_ = 0;  // the first blank line after the header, while no row follows it
};

}  // namespace

record read_text(const std::string& name, std::string_view bytes) {
  reader r(name);
  // The cutter's finish() runs before the reader's, so a last line without LF is taken as a row.
  line_cutter cut([&r](std::string_view line) { r.take(line); });
  cut.add(bytes);
  cut.finish();
  return r.finish();
}

record read(const std::string& path) {
  reader r(path);
  line_cutter cut([&r](std::string_view line) { r.take(line); });
  read_file(path, cut);
  cut.finish();
  return r.finish();
}

}  // namespace recordfile
