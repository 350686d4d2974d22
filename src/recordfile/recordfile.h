#pragma once
// The record file's layout, read and written in one place: a header line of
// four words, then one line per sample, "time a1 a2 a3". rspec-import writes
// it, rspec-rotd reads it; the number rules of both are here.
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace recordfile {

// Acceleration units as the header words name them: "H360(gal)", "UP(g)",
// "HNE(ms-2)". `none` where no word names one.
enum class unit { none, gal, g, mg, ms2 };
const char* unit_word(unit u);  // "gal", "g", "mg", "ms-2"; "" for none
double gal_per(unit u);         // 1 g = 980.665 cm/s²; 0 for none
// The unit the header words name (the same unit in every word that names
// one), `none` where none does.
unit header_unit(const std::array<std::string, 4>& words);

// One problem with a record file: "FILE:LINE: what" (LINE 0: the file as a whole).
struct refusal : std::runtime_error {
  std::string file;
  long long line;
  refusal(std::string f, long long l, const std::string& what)
      : std::runtime_error(what), file(std::move(f)), line(l) {}
};

struct record {
  std::array<std::string, 4> words;
  std::vector<double> time;
  std::array<std::vector<double>, 3> a;  // components 1, 2 (horizontals) and 3 (vertical)
  double dt = 0;                         // the mean step
  unit u = unit::none;
};

// Reads a record file line by line, strictly: blanks, tabs or one comma
// between the four values of a row; what the spectrum program's free-form
// reader would also take (repeat counts, null values, a row over two lines,
// extra values) is refused. A step that differs from the mean by more than
// 1 % is refused. Throws a refusal.
record read(const std::string& path);

// The shortest decimal text that reads back to the same double.
std::string double_text(double x);
// The shortest decimal text that reads back (to double, then to float) as f;
// "0" for either zero.
std::string float_text(float f);

}  // namespace recordfile
