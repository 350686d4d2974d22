// Reading a record file: the header line, then rows of exactly four numbers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>

#include "recordfile/recordfile.h"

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
  for (;;) {
    if (s[i] == ',') return "a null value: a comma with no value before it";
    const size_t from = i;
    while (i < n && !is_blank(s[i]) && s[i] != ',') ++i;
    std::string_view v = s.substr(from, i - from);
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

// An optional sign, digits with an optional point (".5" and "5." too), an
// optional exponent after E, e, D or d. Converted correctly rounded.
bool parse_number(std::string_view t, double& v) {
  std::string s(t);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && std::strchr("EeDd", s[i])) {
    s[i++] = 'e';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  if (i != s.size()) return false;
  v = std::strtod(s.c_str(), nullptr);
  return true;
}

std::string count_of(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Whether two of the words name different units.
bool units_differ(const std::array<std::string, 4>& words) {
  unit seen = unit::none;
  for (const std::string& w : words) {
    unit u = word_unit(w);
    if (u == unit::none) continue;
    if (seen != unit::none && u != seen) return true;
    seen = u;
  }
  return false;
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
      if (!parse_number(v[k], x[k])) refuse(line_, "\"" + std::string(v[k]) + "\" is not a number");
      if (!std::isfinite(x[k]))
        refuse(line_, "\"" + std::string(v[k]) + "\" is beyond the range of a double");
    }
    r_.time.push_back(x[0]);
    for (int k = 0; k < 3; ++k) r_.a[k].push_back(x[k + 1]);
  }

  record finish() {
    if (line_ == 0) refuse(0, "an empty file: no header line");
    const size_t n = r_.time.size();
    if (n < 2) refuse(0, count_of(n, "sample", "samples") + "; a record takes at least two");
    const long long first_row = 2;
    const std::vector<double>& t = r_.time;
    r_.dt = (t.back() - t.front()) / static_cast<double>(n - 1);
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
    if (units_differ(r_.words)) refuse(1, "the header words name different units");
    r_.u = header_unit(r_.words);
  }

  std::string name_;
  record r_;
  long long line_ = 0;
  long long blank_ = 0;  // the first blank line after the header, while no row follows it
};

// Cuts bytes into lines in text mode: CR LF reads as LF, a Ctrl-Z byte ends
// the input, a last line without LF is a line.
class line_cutter {
 public:
  explicit line_cutter(reader& r) : r_(r) {}
  void bytes(std::string_view b) {
    if (ended_) return;
    if (size_t z = b.find('\x1a'); z != std::string_view::npos) {
      b = b.substr(0, z);
      ended_ = true;
    }
    for (;;) {
      size_t nl = b.find('\n');
      if (nl == std::string_view::npos) {
        pending_.append(b);
        return;
      }
      std::string_view line = b.substr(0, nl);
      if (!pending_.empty()) line = pending_.append(line);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      r_.take(line);
      pending_.clear();
      b.remove_prefix(nl + 1);
    }
  }
  void end() {
    if (!pending_.empty()) r_.take(pending_);
  }
  bool ended() const { return ended_; }

 private:
  reader& r_;
  std::string pending_;
  bool ended_ = false;
};

}  // namespace

record read_text(const std::string& name, std::string_view bytes) {
  reader r(name);
  line_cutter cut(r);
  cut.bytes(bytes);
  cut.end();
  return r.finish();
}

record read(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw refusal(path, 0, std::strerror(errno));
  reader r(path);
  line_cutter cut(r);
  char buf[1 << 16];
  try {
    while (!cut.ended()) {
      size_t n = std::fread(buf, 1, sizeof buf, f);
      if (n == 0) {
        if (std::ferror(f)) throw refusal(path, 0, std::strerror(errno));
        break;
      }
      cut.bytes(std::string_view(buf, n));
    }
  } catch (...) {
    std::fclose(f);
    throw;
  }
  std::fclose(f);
  cut.end();
  return r.finish();
}

}  // namespace recordfile
