// rspec-rotd as a real process in a temporary folder: what it refuses and
// how, the table's layout and units, the measures, and its spectra against
// the spectrum program's own table of the same record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "support/process.h"

namespace {

using testsupport::read_file;
using testsupport::temp_dir;
using testsupport::write_file;

testsupport::outcome rotd(const temp_dir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), ROTD_PROGRAM);
  testsupport::run_options o;
  o.cwd = dir.path().string();
  o.has_stdin = false;
  return testsupport::run(args, "", o);
}

// A short record: 0.01 s apart, the header naming gal.
const std::string kRecord =
    "time(s) H360(gal) H270(gal) UP(gal)\n"
    "0 0 0 0\n0.01 1.5 -2 0.5\n0.02 -3 1 -1\n0.03 2 2.5 0.25\n0.04 0 -1 0\n";

struct refusal_case {
  const char* name;
  std::string record;  // written as r.dat
  std::vector<std::string> args;
  int status;
  std::string err;  // the first line of standard error
};
void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.name; }

std::string with_row(const std::string& row) { return "time(s) a b c\n0 0 0 0\n" + row + "\n0.02 1 1 1\n"; }

const refusal_case kRefusals[] = {
    {"DampingInPercent", kRecord, {"--damping", "5", "r.dat"}, 2,
     "rspec-rotd: --damping: '5' is not in [0, 1) (a fraction of critical: 0.05 for 5 %) (rspec-rotd --help "
     "shows the usage)"},
    {"DampingOne", kRecord, {"--damping", "0.05,1", "r.dat"}, 2,
     "rspec-rotd: --damping: '1' is not in [0, 1) (a fraction of critical: 0.05 for 5 %) (rspec-rotd --help "
     "shows the usage)"},
    {"PercentileAbove100", kRecord, {"--percentiles", "50,100.5", "r.dat"}, 2,
     "rspec-rotd: --percentiles: '100.5' is not a number from 0 to 100 (rspec-rotd --help shows the usage)"},
    {"UnknownQuantity", kRecord, {"--quantity", "pga", "r.dat"}, 2,
     "rspec-rotd: --quantity takes psa, sa, psv, sv or sd, not 'pga' (rspec-rotd --help shows the usage)"},
    {"UpsampleNotPowerOfTwo", kRecord, {"--upsample", "3", "r.dat"}, 2,
     "rspec-rotd: --upsample takes auto or a power of two from 1 to 64, not '3' (rspec-rotd --help shows the "
     "usage)"},
    {"PeriodZeroForSd", kRecord, {"--quantity", "sd", "--periods", "0,1", "r.dat"}, 2,
     "rspec-rotd: --periods: period 0 (the peak ground acceleration) goes only with psa and sa (rspec-rotd "
     "--help shows the usage)"},
    {"NegativePeriod", kRecord, {"--periods", "0.1,-1", "r.dat"}, 2,
     "rspec-rotd: --periods: a period is 0 s or more: '-1' (rspec-rotd --help shows the usage)"},
    {"PeriodWithSeparator", kRecord, {"--periods", "1_0", "r.dat"}, 2,
     "rspec-rotd: --periods: not a period: '1_0' (rspec-rotd --help shows the usage)"},
    {"UnknownOption", kRecord, {"--bogus", "r.dat"}, 2,
     "rspec-rotd: unknown option --bogus (rspec-rotd --help shows the usage)"},
    {"NoRecord", kRecord, {}, 2, "rspec-rotd: no record file (rspec-rotd --help shows the usage)"},
    {"TwoRecords", kRecord, {"r.dat", "r.dat"}, 2,
     "rspec-rotd: one record file at a time, not 2 (rspec-rotd --help shows the usage)"},
    {"MissingRecord", kRecord, {"none.dat"}, 1, "rspec-rotd: none.dat: No such file or directory"},
    {"MissingPeriodFile", kRecord, {"--periods", "@none.txt", "r.dat"}, 1,
     "rspec-rotd: none.txt: No such file or directory"},
    {"PeriodFileOfAFolder", kRecord, {"--periods", "@.", "r.dat"}, 1, "rspec-rotd: .: cannot be read"},
    {"NotAPeriodInTheFile", kRecord, {"--periods", "@r.dat", "r.dat"}, 1,
     "rspec-rotd: r.dat:1: not a period: 'time(s) H360(gal) H270(gal) UP(gal)'"},
    {"UnitOfNoUnit", with_row("0.01 1 2 3"), {"--unit", "g", "r.dat"}, 1,
     "rspec-rotd: r.dat: the header names no unit, so --unit cannot convert it"},
    {"OutputIsTheRecord", kRecord, {"-o", "r.dat", "r.dat"}, 2,
     "rspec-rotd: r.dat: is the input r.dat (a tool never writes over what it reads)"},
    {"ForcedOverTheRecord", kRecord, {"--force", "--measures", "./r.dat", "r.dat"}, 2,
     "rspec-rotd: ./r.dat: is the input r.dat (a tool never writes over what it reads)"},
    {"ForceOverAFolder", kRecord, {"--force", "--measures", ".", "r.dat"}, 2,
     "rspec-rotd: .: a folder (--force replaces only a regular file or a link to one)"},
};

class Refusal : public testing::TestWithParam<refusal_case> {};

TEST_P(Refusal, SaysWhyAndWritesNothing) {
  const refusal_case& c = GetParam();
  temp_dir dir;
  write_file(dir / "r.dat", c.record);
  std::vector<std::string> args = {"-o", "out.csv", "--measures", "m.csv"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  testsupport::outcome r = rotd(dir, args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.err);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
  EXPECT_FALSE(std::filesystem::exists(dir / "m.csv"));
  EXPECT_EQ(read_file(dir / "r.dat"), c.record);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

INSTANTIATE_TEST_SUITE_P(Rotd, Refusal, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// A table that cannot reach standard output is the program's own failure.
TEST(RotdProgram, FullStandardOutput) {
  temp_dir dir;
  write_file(dir / "r.dat", kRecord);
  testsupport::outcome r = testsupport::run(
      {"/bin/sh", "-c", std::string("exec \"") + ROTD_PROGRAM + "\" r.dat >/dev/full"}, "",
      [&] {
        testsupport::run_options o;
        o.cwd = dir.path().string();
        o.has_stdin = false;
        return o;
      }());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "rspec-rotd: standard output: No space left on device\n");
}

// The record reader's refusals reach the user as FILE:LINE.
TEST(RotdProgram, RecordRefusalsNameTheLine) {
  const std::pair<std::string, std::string> bad[] = {
      {"0.01 2*1 1", "r.dat:3:"},     // a repeat count
      {"0.01 1,,1 1", "r.dat:3:"},    // a null value
      {"0.01 1 1", "r.dat:3:"},       // a row split over lines
      {"0.01 1 1 1 1", "r.dat:3:"},   // an extra value
      {"0.015 1 1 1", "r.dat:3:"},    // uneven steps
  };
  for (const auto& [row, where] : bad) {
    temp_dir dir;
    write_file(dir / "r.dat", with_row(row));
    testsupport::outcome r = rotd(dir, {"-o", "out.csv", "r.dat"});
    EXPECT_EQ(r.status, 1) << row;
    EXPECT_EQ(r.err.rfind("rspec-rotd: " + where, 0), 0u) << row << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv")) << row;
  }
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The header names the quantity, the columns and the unit; --unit converts.
TEST(RotdProgram, HeaderNamesQuantityAndUnit) {
  const struct {
    std::string record;
    std::vector<std::string> args;
    std::string header;
  } cases[] = {
      {kRecord, {}, "damping,period(s),psa_h1(gal),psa_h2(gal),psa_v(gal),psa_gm(gal),psa_rotd0(gal),"
                    "psa_rotd50(gal),psa_rotd100(gal)"},
      {kRecord, {"--quantity", "sd", "--unit", "g", "--percentiles", "12.5"},
       "damping,period(s),sd_h1(g*s2),sd_h2(g*s2),sd_v(g*s2),sd_gm(g*s2),sd_rotd12.5(g*s2)"},
      {kRecord, {"--quantity", "sv", "--unit", "m/s2", "--percentiles", "50"},
       "damping,period(s),sv_h1(ms-2*s),sv_h2(ms-2*s),sv_v(ms-2*s),sv_gm(ms-2*s),sv_rotd50(ms-2*s)"},
      {with_row("0.01 1 2 3"), {"--quantity", "psv", "--percentiles", "100"},
       "damping,period(s),psv_h1(record unit*s),psv_h2(record unit*s),psv_v(record unit*s),"
       "psv_gm(record unit*s),psv_rotd100(record unit*s)"},
  };
  for (const auto& c : cases) {
    temp_dir dir;
    write_file(dir / "r.dat", c.record);
    std::vector<std::string> args = c.args;
    args.push_back("r.dat");
    testsupport::outcome r = rotd(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(first_line(r.out), c.header);
  }
}

std::vector<std::vector<double>> csv_rows(const std::string& text) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<double> row;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) row.push_back(cell.empty() ? NAN : std::strtod(cell.c_str(), nullptr));
    rows.push_back(row);
  }
  return rows;
}

// Rows: dampings in the order given, each with the periods in the order
// given; period 0 is the peak ground acceleration of the samples; --unit g
// divides by 980.665.
TEST(RotdProgram, RowsComeByDampingThenPeriod) {
  temp_dir dir;
  write_file(dir / "r.dat", kRecord);
  testsupport::outcome gal = rotd(dir, {"--damping", "0.1,0.02", "--periods", "0.5,0,0.05", "r.dat"});
  testsupport::outcome g = rotd(dir, {"--damping", "0.1,0.02", "--periods", "0.5,0,0.05", "--unit", "g", "r.dat"});
  ASSERT_EQ(gal.status, 0) << gal.err;
  const auto rows = csv_rows(gal.out), rows_g = csv_rows(g.out);
  ASSERT_EQ(rows.size(), 6u);
  const double key[6][2] = {{0.1, 0.5}, {0.1, 0}, {0.1, 0.05}, {0.02, 0.5}, {0.02, 0}, {0.02, 0.05}};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(rows[k][0], key[k][0]);
    EXPECT_EQ(rows[k][1], key[k][1]);
    for (size_t c = 2; c < rows[k].size(); ++c) EXPECT_NEAR(rows_g[k][c] * 980.665, rows[k][c], 1e-12 * rows[k][c]);
  }
  EXPECT_EQ(rows[1][2], 3);  // h1: |-3|
  EXPECT_EQ(rows[1][3], 2.5);
  EXPECT_EQ(rows[1][4], 1);
}

// The measures of a constant acceleration of 1 gal for 2 s on h1, nothing
// else: v = t, d = t²/2 (the trapezoidal rule is exact here), the Husid
// curve is linear, so d5_75 = 0.7·2 s and d5_95 = 0.9·2 s.
TEST(RotdProgram, MeasuresOfAConstantAcceleration) {
  std::string text = "time(s) H1(gal) H2(gal) UP(gal)\n";
  for (int i = 0; i <= 200; ++i) text += std::to_string(i * 0.01) + " 1 0 0\n";
  temp_dir dir;
  write_file(dir / "r.dat", text);
  testsupport::outcome r = rotd(dir, {"--measures", "m.csv", "-o", "s.csv", "r.dat"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string m = read_file(dir / "m.csv");
  EXPECT_EQ(first_line(m), "component,pga(gal),pgv(gal*s),pgd(gal*s2),arias(m/s),d5_75(s),d5_95(s),cav(gal*s)");
  const auto rows = csv_rows(m);
  ASSERT_EQ(rows.size(), 5u);
  const double pi = 3.14159265358979323846;
  const double h1[] = {NAN, 1, 2, 2, pi / (2 * 9.80665) * 2e-4, 1.4, 1.8, 2};
  for (int c = 1; c < 8; ++c) EXPECT_NEAR(rows[0][c], h1[c], 1e-9) << "h1 column " << c;
  EXPECT_EQ(rows[1][1], 0);
  EXPECT_TRUE(std::isnan(rows[1][5]));  // h2 never moves: no duration
  EXPECT_NEAR(rows[4][1], 1, 1e-12);    // rotd100 pga: the one direction
  EXPECT_NEAR(rows[4][3], 2, 1e-9);     // rotd100 pgd
  EXPECT_TRUE(std::isnan(rows[4][4]));  // nothing but peaks on the rotd rows
  EXPECT_EQ(m.substr(m.size() - 5), ",,,,\n");
}

// With --upsample 1, the true peaks of h1 and h2 at the spectrum program's
// periods are its own table's, to the table's two decimals, for a record
// whose first sample is zero (its first-sample impulse then changes nothing).
TEST(RotdProgram, AgreesWithTheSpectrumProgramsTable) {
  temp_dir dir;
  std::filesystem::copy_file(RSPEC_SOURCE_DIR "/examples/quake.dat", dir / "quake.dat");
  testsupport::run_options o;
  o.cwd = dir.path().string();
  testsupport::outcome t = testsupport::run({RSPEC_PROGRAM}, "quake.dat\n0.05\nt.csv\n", o);
  ASSERT_EQ(t.status, 0) << t.err;
  const auto table = csv_rows(read_file(dir / "t.csv"));
  ASSERT_EQ(table.size(), 300u);
  const struct {
    const char* q;
    int column;  // of h1 in the program's table; h2 is the next one
  } quantities[] = {{"sa", 1}, {"sv", 4}, {"sd", 7}};
  for (const auto& q : quantities) {
    testsupport::outcome r = rotd(dir, {"--upsample", "1", "--periods", "table", "--quantity", q.q, "--percentiles",
                                        "50", "quake.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = csv_rows(r.out);
    ASSERT_EQ(rows.size(), 300u);
    for (size_t k = 0; k < 300; ++k) {
      EXPECT_NEAR(rows[k][1], table[k][0], 1e-9);
      EXPECT_NEAR(rows[k][2], table[k][q.column], 0.01) << q.q << " h1 at " << rows[k][1];
      EXPECT_NEAR(rows[k][3], table[k][q.column + 1], 0.01) << q.q << " h2 at " << rows[k][1];
    }
  }
}

}  // namespace
