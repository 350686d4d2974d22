// The shortest texts of doubles and floats, and the times of a record's rows.
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "recordfile/recordfile.h"

namespace recordfile {

// The fewest significant digits that read back to x, written plainly or
// with an exponent, whichever is shorter (plainly on a tie): 50, not 5e+01.
std::string double_text(double x) {
  if (x == 0.0) return "0";
  char buf[40];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

std::string float_text(float f) {
  if (f == 0.0f) return "0";
  char buf[40];
  for (int p = 1; p <= 9; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, static_cast<double>(f));
    if (static_cast<float>(std::strtod(buf, nullptr)) == f) break;
  }
  return buf;
}

namespace {

// The decimal digits × 10^power (no leading or trailing zeros) as printf's
// %g writes it with as many significant digits as there are: an exponent
// when the first digit's power is below -4 or at least the digit count.
std::string g_style(const std::string& digits, long long power) {
  const long long n = static_cast<long long>(digits.size());
  const long long lead = n - 1 + power;
  if (lead < -4 || lead >= n) {
    std::string t = digits.substr(0, 1);
    if (n > 1) t += "." + digits.substr(1);
    const long long e = lead < 0 ? -lead : lead;
    return t + (lead < 0 ? "e-" : "e+") + (e < 10 ? "0" : "") + std::to_string(e);
  }
  if (power >= 0) return digits + std::string(static_cast<size_t>(power), '0');
  if (lead >= 0) return digits.substr(0, static_cast<size_t>(lead + 1)) + "." + digits.substr(static_cast<size_t>(lead + 1));
  return "0." + std::string(static_cast<size_t>(-lead - 1), '0') + digits;
}

}  // namespace

step_decimal::step_decimal(double dt) {
  // dt's shortest decimal: the digits of its mantissa, and the power of ten
  // of the last one.
  char buf[40];
  int p = 1;
  for (; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, dt);
    if (std::strtod(buf, nullptr) == dt) break;
  }
  const char* c = buf;
  for (; *c != 'e'; ++c)
    if (*c >= '0' && *c <= '9') digits_ += *c;
  power_ = std::strtoll(c + 1, nullptr, 10) - (p - 1);
}

std::string step_decimal::times(long long i) const {
  if (i == 0) return "0";
  // The digits times i, least significant digit first.
  std::string product;
  unsigned long long carry = 0;
  const auto factor = static_cast<unsigned long long>(i);
  for (size_t k = digits_.size(); k-- > 0;) {
    unsigned long long d = static_cast<unsigned long long>(digits_[k] - '0') * factor + carry;
    product += static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  for (; carry > 0; carry /= 10) product += static_cast<char>('0' + carry % 10);
  long long power = power_;
  while (product.size() > 1 && product.front() == '0') {  // trailing zeros of the product
    product.erase(0, 1);
    ++power;
  }
  return g_style(std::string(product.rbegin(), product.rend()), power);
}

std::string time_text(long long i, double dt) { return step_decimal(dt).times(i); }

}  // namespace recordfile
