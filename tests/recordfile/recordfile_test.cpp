// The record file's layout: which rows the strict reader takes and what it
// makes of them, what it refuses and with which line, the units of the
// header words, and the texts the writer uses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "recordfile/recordfile.h"

namespace {

using recordfile::refusal;

const char kHeader[] = "time(s) H360(gal) H270(gal) UP(gal)\n";

// The row under test as the record's first row, then a row one second later.
recordfile::record read_row(const std::string& row) {
  return recordfile::read_text("r.dat", kHeader + row + "\n1 0 0 0\n");
}

// "FILE:LINE: what" of the refusal of `text`, or "" when it is read.
std::string refusal_of(const std::string& text) {
  try {
    recordfile::read_text("r.dat", text);
  } catch (const refusal& r) {
    return r.text();
  }
  return "";
}

struct accepted {
  const char* row;
  double v[4];
};

TEST(RecordFileRead, AcceptedRows) {
  const accepted table[] = {
      {"0 1 2 3", {0, 1, 2, 3}},
      {"0\t1\t2\t3", {0, 1, 2, 3}},
      {"   0 1  2 3 \t", {0, 1, 2, 3}},
      {"0,1,2,3", {0, 1, 2, 3}},
      {"0 , 1 ,2,\t3", {0, 1, 2, 3}},
      {"0, 1\t2 ,3", {0, 1, 2, 3}},
      {"-0 .5 5. -.5", {0, 0.5, 5, -0.5}},
      {"+0 +1 1.5E3 1.5e-3", {0, 1, 1500, 0.0015}},
      {"0 1.5D3 1.5d-3 2E+2", {0, 1500, 0.0015, 200}},
      // Correctly rounded: the halfway case goes to even, a long text to its nearest double.
      {"0 9007199254740993 0.1000000000000000055511151231257827 1.0000000000000001D0",
       {0, 9007199254740992.0, 0.1, 1.0}},
      {"0 4.9406564584124654E-324 1.7976931348623157e308 2.2250738585072011e-308",
       {0, 4.9406564584124654E-324, 1.7976931348623157e308, 2.2250738585072011e-308}},
  };
  for (const accepted& c : table) {
    recordfile::record r = read_row(c.row);
    ASSERT_EQ(r.time.size(), 2u) << c.row;
    EXPECT_EQ(r.time[0], c.v[0]) << c.row;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(r.a[k][0], c.v[k + 1]) << c.row << " column " << k + 1;
  }
}

struct refused {
  const char* row;
  const char* message;
};

TEST(RecordFileRead, RefusedRows) {
  const refused table[] = {
      {"0 3*1.0 2 3", "r.dat:2: \"3*1.0\": a repeat count; write each value"},
      {"0,,2,3", "r.dat:2: a null value: a comma with no value before it"},
      {",0,1,2,3", "r.dat:2: a null value: a comma with no value before it"},
      {"0 1 , , 2", "r.dat:2: a null value: a comma with no value before it"},
      {"0,1,2,3,", "r.dat:2: a null value: a comma with no value after it"},
      {"0 1 2 /", "r.dat:2: \"/\": a slash ends a row's values early (null values)"},
      {"0 1 2 3/", "r.dat:2: \"3/\": a slash ends a row's values early (null values)"},
      {"0 1 2 '3'", "r.dat:2: \"'3'\": a quoted text"},
      {"0 1 2", "r.dat:2: 3 values; a row is four values on one line (time a1 a2 a3)"},
      {"0", "r.dat:2: 1 value; a row is four values on one line (time a1 a2 a3)"},
      {"0 1 2 3 4", "r.dat:2: 5 values; a row is four values (time a1 a2 a3)"},
      {"0 1 2 abc", "r.dat:2: \"abc\" is not a number"},
      {"0 1 2 1.5E", "r.dat:2: \"1.5E\" is not a number"},
      {"0 1 2 1.5E+", "r.dat:2: \"1.5E+\" is not a number"},
      {"0 1 2 1.5-3", "r.dat:2: \"1.5-3\" is not a number"},
      {"0 1 2 .", "r.dat:2: \".\" is not a number"},
      {"0 1 2 0x10", "r.dat:2: \"0x10\" is not a number"},
      {"0 1 2 inf", "r.dat:2: \"inf\" is not a number"},
      {"0 1 2 nan", "r.dat:2: \"nan\" is not a number"},
      {"0 1 2 1.5Q3", "r.dat:2: \"1.5Q3\" is not a number"},
      {"0 1 2 1e999", "r.dat:2: \"1e999\" is beyond the range of a double"},
      {"0 1 2 -1.8e308", "r.dat:2: \"-1.8e308\" is beyond the range of a double"},
  };
  for (const refused& c : table)
    EXPECT_EQ(refusal_of(kHeader + std::string(c.row) + "\n1 0 0 0\n"), c.message) << c.row;
}

// The file as a whole: the header line, the number of samples, blank lines,
// the step, text mode.
TEST(RecordFileRead, WholeFiles) {
  const refused table[] = {
      {"", "r.dat: an empty file: no header line"},
      {"\n0 1 2 3\n", "r.dat:1: the header line has 0 words; it takes four (time and the three components)"},
      {"t a b\n0 1 2 3\n1 1 2 3\n", "r.dat:1: the header line has 3 words; it takes four (time and the three components)"},
      {"t a b c d\n", "r.dat:1: the header line has 5 words; it takes four (time and the three components)"},
      {"t 3*a b\n", "r.dat:1: \"3*a\": a repeat count; write each value"},
      {"time(s) H1(gal) H2(g) UP(gal)\n0 1 2 3\n1 1 2 3\n", "r.dat:1: the header words name different units"},
      {kHeader, "r.dat: 0 samples; a record takes at least two"},
      {"t a b c\n0 1 2 3\n\n\n", "r.dat: 1 sample; a record takes at least two"},
      {"t a b c\n0 1 2 3\n\n1 1 2 3\n", "r.dat:3: an empty line among the rows"},
      {"t a b c\n0 1 2 3\n 1 1 2\n3\n", "r.dat:3: 3 values; a row is four values on one line (time a1 a2 a3)"},
      {"t a b c\n1 1 2 3\n0 1 2 3\n", "r.dat:3: the last time is not after the first: the times must increase"},
      {"t a b c\n0 1 2 3\n0 1 2 3\n", "r.dat:3: the last time is not after the first: the times must increase"},
      // Mean step 1; the second step is 25 % long.
      {"t a b c\n0 0 0 0\n1 0 0 0\n2.25 0 0 0\n3 0 0 0\n",
       "r.dat:4: uneven sampling: a step of 1.25 s from the row before, where the mean step is 1 s "
       "(more than 1 % off)"},
      // 1.6 % long, just beyond the tolerance.
      {"t a b c\n0 0 0 0\n1 0 0 0\n2.015625 0 0 0\n3 0 0 0\n",
       "r.dat:4: uneven sampling: a step of 1.015625 s from the row before, where the mean step is 1 s "
       "(more than 1 % off)"},
      // A missing row: every step is then far from the mean.
      {"t a b c\n0 0 0 0\n1 0 0 0\n3 0 0 0\n4 0 0 0\n5 0 0 0\n",
       "r.dat:3: uneven sampling: a step of 1 s from the row before, where the mean step is 1.25 s "
       "(more than 1 % off)"},
  };
  for (const refused& c : table) EXPECT_EQ(refusal_of(c.row), c.message) << c.row;

  // Text mode: CR LF reads as LF, Ctrl-Z ends the input, a last line without
  // LF is a line, blank lines may end the file; a step 0.9 % off is taken.
  recordfile::record r = recordfile::read_text(
      "r.dat", "t a b c\r\n0 1 2 3\r\n0.01,4,5,6\r\n0.02009 7 8 9\r\n0.03 1 1 1\x1a 0.04 junk\n");
  EXPECT_EQ(r.time, (std::vector<double>{0, 0.01, 0.02009, 0.03}));
  EXPECT_EQ(r.a[2], (std::vector<double>{3, 6, 9, 1}));
  EXPECT_EQ(r.dt, 0.03 / 3);
  r = recordfile::read_text("r.dat", "t a b c\n0 1 2 3\n0.5 4 5 6\n\n  \n");
  EXPECT_EQ(r.time.size(), 2u);
  EXPECT_EQ(r.dt, 0.5);
  EXPECT_EQ(r.words, (std::array<std::string, 4>{"t", "a", "b", "c"}));

  EXPECT_EQ(refusal_of("t a b c\n0 1 2 3\r\n1 2 3 4\r"), "r.dat:3: \"4\r\" is not a number");
}

TEST(RecordFileRead, MissingFile) {
  try {
    recordfile::read("/nonexistent/r.dat");
    ADD_FAILURE() << "read";
  } catch (const refusal& r) {
    EXPECT_EQ(r.text(), "/nonexistent/r.dat: No such file or directory");
  }
}

TEST(RecordFileUnits, HeaderWords) {
  using recordfile::unit;
  const std::pair<const char*, unit> words[] = {
      {"H360(gal)", unit::gal}, {"UP(g)", unit::g},    {"HNE(ms-2)", unit::ms2}, {"(mg)", unit::mg},
      {"EW(GAL)", unit::gal},   {"time(s)", unit::none}, {"gal", unit::none},    {"H1(m/s2)", unit::none},
      {"H1(gal", unit::none},   {"H(g)x", unit::none},   {"()", unit::none},      {"A(b)(g)", unit::g},
  };
  for (const auto& [w, u] : words) EXPECT_EQ(recordfile::word_unit(w), u) << w;
  EXPECT_EQ(recordfile::header_unit({"time(s)", "H360(gal)", "H270(gal)", "UP(gal)"}), unit::gal);
  EXPECT_EQ(recordfile::header_unit({"t", "a", "b", "(g)"}), unit::g);
  EXPECT_EQ(recordfile::header_unit({"t", "a", "b", "c"}), unit::none);
  EXPECT_EQ(recordfile::header_unit({"t", "a(gal)", "b(g)", "c(gal)"}), unit::none);
  EXPECT_EQ(read_row("0 1 2 3").u, unit::gal);
  EXPECT_EQ(recordfile::gal_per(unit::g), 980.665);
  EXPECT_EQ(recordfile::gal_per(unit::none), 0.0);
}

TEST(RecordFileWrite, TimesAreExactMultiplesOfTheStep) {
  const std::tuple<long long, double, const char*> table[] = {
      {0, 0.005, "0"},          {1, 0.005, "0.005"},       {3, 0.005, "0.015"},
      {2000, 0.005, "1e+01"},   {2001, 0.005, "10.005"},   {199999, 0.005, "999.995"},
      {200000, 0.005, "1e+03"}, {7, 0.1, "0.7"},           {3, 1.0 / 3, "0.9999999999999999"},
      {1, 1e-5, "1e-05"},       {12345, 0.0001, "1.2345"}, {5, 0.02, "0.1"},
      {123456, 0.01, "1234.56"}, {1000000, 0.01, "1e+04"}, {1, 2.5, "2.5"},
  };
  for (const auto& [i, dt, text] : table) EXPECT_EQ(recordfile::time_text(i, dt), text) << i << " x " << dt;
}

// A long record whose times need more digits than a float holds: written
// and read back, every step is even.
TEST(RecordFileWrite, LongRecordReadsBackEvenly) {
  const size_t n = 200000;
  std::array<std::vector<float>, 3> cols;
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) cols[k].push_back(static_cast<float>(std::sin(0.001 * i * (k + 1))));
  const std::string text = recordfile::write_text({"time(s)", "H1(g)", "H2(g)", "UP(g)"}, 0.0123457, cols);
  recordfile::record r = recordfile::read_text("long.dat", text);
  ASSERT_EQ(r.time.size(), n);
  EXPECT_EQ(r.u, recordfile::unit::g);
  EXPECT_NEAR(r.dt, 0.0123457, 1e-15);
  double worst = 0;
  for (size_t i = 1; i < n; ++i) worst = std::max(worst, std::fabs((r.time[i] - r.time[i - 1]) / 0.0123457 - 1));
  EXPECT_LT(worst, 1e-9);
  for (int k = 0; k < 3; ++k)
    for (size_t i = 0; i < n; i += 997) ASSERT_EQ(static_cast<float>(r.a[k][i]), cols[k][i]);
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1)), "time(s) H1(g) H2(g) UP(g)\n0 0 0 0");
}

// The written text reads back to the same value, and one significant digit
// fewer does not.
template <class T>
void expect_shortest(T x, const std::string& t) {
  ASSERT_EQ(static_cast<T>(std::strtod(t.c_str(), nullptr)), x) << t;
  if (x == 0) return;
  const std::string mantissa = t.substr(0, t.find('e'));
  const size_t first = mantissa.find_first_of("123456789");
  size_t digits = 0;
  for (size_t i = first; i < mantissa.size(); ++i) digits += mantissa[i] >= '0' && mantissa[i] <= '9';
  if (digits <= 1) return;
  char shorter[40];
  std::snprintf(shorter, sizeof shorter, "%.*g", static_cast<int>(digits - 1), static_cast<double>(x));
  ASSERT_NE(static_cast<T>(std::strtod(shorter, nullptr)), x) << t << " " << shorter;
}

// A double's text reads back to it and is no longer than the text with the
// fewest significant digits that does (it may be written without exponent:
// 50, not 5e+01).
void expect_fewest_characters(double x, const std::string& t) {
  ASSERT_EQ(std::strtod(t.c_str(), nullptr), x) << t;
  char digits[40];
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(digits, sizeof digits, "%.*g", p, x);
    if (std::strtod(digits, nullptr) == x) break;
  }
  ASSERT_LE(t.size(), std::string(digits).size()) << t << " " << digits;
}

TEST(RecordFileWrite, ShortestTexts) {
  EXPECT_EQ(recordfile::float_text(0.0f), "0");
  EXPECT_EQ(recordfile::float_text(-0.0f), "0");
  EXPECT_EQ(recordfile::float_text(0.005f), "0.005");
  EXPECT_EQ(recordfile::float_text(static_cast<float>(1.5057)), "1.5057");
  EXPECT_EQ(recordfile::float_text(-16.58577f), "-16.58577");
  EXPECT_EQ(recordfile::double_text(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(recordfile::double_text(5e-324), "5e-324");
  EXPECT_EQ(recordfile::double_text(-0.0), "0");
  EXPECT_EQ(recordfile::double_text(50), "50");
  EXPECT_EQ(recordfile::double_text(0.05), "0.05");
  EXPECT_EQ(recordfile::double_text(1e-05), "1e-05");
  std::mt19937_64 gen(7);
  for (int k = 0; k < 200000; ++k) {
    std::uint64_t b = gen();
    float f;
    std::uint32_t b32 = static_cast<std::uint32_t>(b);
    std::memcpy(&f, &b32, sizeof f);
    if (std::isfinite(f)) expect_shortest(f, recordfile::float_text(f));
    double d;
    std::memcpy(&d, &b, sizeof d);
    if (k % 4 == 0 && std::isfinite(d)) expect_fewest_characters(d, recordfile::double_text(d));
  }
}

}  // namespace
