/*
 * Parses the numbers the record formats write: Fortran-style reals, plain integers and one-item
 * Fortran edit descriptors, and reads a declared count of samples from a file. parse_real rebuilds
 * the text as a mantissa plus an "e" exponent and lets strtod round once. read_values cuts each
 * line into fields, by width or by blanks, checks the fields against the layout and the declared
 * count, and parses each one with parse_real. Every problem throws through text_file::refuse, so a
 * normal return means exactly the declared count was appended.
 */
#include "import/numtext.h"

#include <cctype>
#include <cstdlib>

namespace import {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view strip(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Whether a line after `line` holds anything but blanks.
bool more_after(const text_file& f, int line) {
  for (int n = line + 1; n <= f.count(); ++n)
    if (f.at(n).find_first_not_of(" \t") != std::string::npos) return true;
  return false;
}

}  // namespace

// The sign and the digits, with at most one point, go into the mantissa. A second point ends the
// mantissa, and must then be followed by an exponent marker or a sign. For "1.5-3" the mantissa is
// "1.5" and '-' starts an exponent with no letter, so full becomes "1.5e-3".
bool parse_real(std::string_view text, double& value, int decimals) {
  std::string_view s = strip(text);
  std::string mantissa;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) mantissa += s[i++];
  int digits = 0;
  bool point = false;
  for (; i < s.size(); ++i) {
    if (is_digit(s[i])) {
      mantissa += s[i];
      ++digits;
    } else if (s[i] == '.' && !point) {
      mantissa += '.';
      point = true;
    } else {
      break;
    }
  }
  // A lone sign or point ("+", ".") holds no digit and is refused.
  if (digits == 0) return false;
  long long exponent = 0;
  if (i < s.size()) {
    char c = s[i];
    // A sign here starts an exponent with no letter, so i stays on it and the sign is read below.
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
    else if (c != '+' && c != '-') return false;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // "1.5E" or "1.5E+" with nothing after the marker is refused.
    if (i == s.size()) return false;
    for (; i < s.size(); ++i) {
      // Once the exponent is past 100000, a further digit is refused, so a long digit run cannot
      // overflow it; what a large exponent gives is left to strtod.
      if (!is_digit(s[i]) || exponent > 100000) return false;
      exponent = exponent * 10 + (s[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  // Implied decimals apply only when no point is written: "12345" with decimals 5 gets exponent -5
  // and becomes 0.12345, while "123.45" keeps its value.
  if (!point) exponent -= decimals;
  std::string full = mantissa + "e" + std::to_string(exponent);
  value = std::strtod(full.c_str(), nullptr);
  return true;
}

// At most 18 digits follow the sign, so v * 10 + digit stays below the long long limit. An empty
// text or a lone sign is refused.
bool parse_int(std::string_view text, long long& value) {
  std::string_view s = strip(text);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size() || s.size() - i > 18) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (!is_digit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
  }
  value = negative ? -v : v;
  return true;
}

// For "(1P8E15.6)", the 1 before P is a scale factor and is discarded, and the 8 after it becomes
// per_line. "(5F15.6)" gives per_line 5, kind F, width 15 and decimals 6.
bool parse_format(std::string_view text, fortran_format& f) {
  std::string_view s = strip(text);
  if (s.size() < 4 || s.front() != '(' || s.back() != ')') return false;
  s = strip(s.substr(1, s.size() - 2));
  auto number = [&s](int& n) {
    n = 0;
    size_t k = 0;
    while (k < s.size() && is_digit(s[k]) && k < 6) n = n * 10 + (s[k++] - '0');
    s.remove_prefix(k);
    return k > 0;
  };
  int n = 0;
  bool counted = number(n);
  if (!s.empty() && (s.front() == 'P' || s.front() == 'p')) {  // scale factor
    s.remove_prefix(1);
    counted = number(n);
  }
  // With no count, as in "(E15.6)" or "(1PE15.6)", the item is taken once per line.
  f.per_line = counted ? n : 1;
  if (s.empty()) return false;
  char k = static_cast<char>(std::toupper(static_cast<unsigned char>(s.front())));
  s.remove_prefix(1);
  if (k == 'D' || k == 'G') k = 'E';
  if (k != 'I' && k != 'F' && k != 'E') return false;
  f.kind = k;
  if (!number(f.width) || f.width == 0) return false;
  f.decimals = 0;
  if (!s.empty() && s.front() == '.') {
    s.remove_prefix(1);
    if (!number(f.decimals)) return false;
  }
  // Anything left after the one item fails, and so does a zero count such as "(0I8)".
  return s.empty() && f.per_line > 0;
}

int read_values(const text_file& f, int line, long long count, const value_layout& layout,
                std::vector<double>& out, const double* nodata) {
  long long got = 0;
  while (got < count) {
    if (line > f.count())
      f.refuse(f.count(), "the file ends after " + std::to_string(got) + " of the " +
                              std::to_string(count) + " declared samples");
    const std::string& text = f.at(line);
    std::vector<std::string> fields;
    // Cutting stops at the last non-blank character, so trailing blanks add no field. A field of
    // only blanks inside the line still counts, and parse_real refuses it.
    if (layout.width > 0) {
      size_t end = text.find_last_not_of(" \t");
      size_t len = end == std::string::npos ? 0 : end + 1;
      for (size_t at = 0; at < len; at += layout.width)
        fields.push_back(text.substr(at, layout.width));
    } else {
      size_t at = 0;
      while ((at = text.find_first_not_of(" \t", at)) != std::string::npos) {
        size_t e = text.find_first_of(" \t", at);
        if (e == std::string::npos) e = text.size();
        fields.push_back(text.substr(at, e - at));
        at = e;
      }
    }
    // left is the number of values still owed. It caps this line and allows a short last line.
    long long left = count - got;
    if (layout.per_line > 0 && static_cast<int>(fields.size()) > layout.per_line)
      f.refuse(line, std::to_string(fields.size()) + " values on the line; the layout has " +
                         std::to_string(layout.per_line));
    if (static_cast<long long>(fields.size()) > left)
      f.refuse(line, "more values than the " + std::to_string(count) + " declared");
    if (layout.per_line > 0 && static_cast<long long>(fields.size()) < left &&
        static_cast<int>(fields.size()) < layout.per_line && more_after(f, line))
      f.refuse(line, "a short line: " + std::to_string(fields.size()) + " values where the layout has " +
                         std::to_string(layout.per_line));
    for (const std::string& field : fields) {
      double v;
      if (!parse_real(field, v, layout.decimals))
        f.refuse(line, "not a number: \"" + trim(field) + "\"");
      // The no-data value is matched exactly, after the implied decimals are applied.
      if (nodata && v == *nodata)
        f.refuse(line, "the no-data value " + trim(field) + " stands among the samples");
      out.push_back(v);
    }
    got += static_cast<long long>(fields.size());
    ++line;
  }
  return line;
}

}  // namespace import
