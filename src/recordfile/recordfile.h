#pragma once
// The record file's layout, read and written in one place: a header line of
// four words, then one line per sample, "time a1 a2 a3". rspec-import writes
// it, rspec-rotd reads it; the number rules of both are here.
#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace recordfile {

// Acceleration units as the header words name them: "H360(gal)", "UP(g)",
// "HNE(ms-2)". `none` where no word names one.
enum class unit { none, gal, g, mg, ms2 };
const char* unit_word(unit u);  // "gal", "g", "mg", "ms-2"; "" for none
double gal_per(unit u);         // 1 g = 980.665 cm/s²; 0 for none
// The unit one header word names in its closing parentheses ("H360(gal)",
// "(mg)"; letter case does not matter), `none` for any other word.
unit word_unit(const std::string& word);
// The unit the header words name: `none` where no word names one, and
// where two words name different ones (read() refuses such a header).
unit header_unit(const std::array<std::string, 4>& words);

// One problem with a record file: "FILE:LINE: what" (LINE 0: the file as a whole).
struct refusal : std::runtime_error {
  std::string file;
  long long line;
  refusal(std::string f, long long l, const std::string& what)
      : std::runtime_error(what), file(std::move(f)), line(l) {}
  // "FILE:LINE: what", or "FILE: what" for line 0.
  std::string text() const;
};

struct record {
  std::array<std::string, 4> words;
  std::vector<double> time;
  std::array<std::vector<double>, 3> a;  // components 1, 2 (horizontals) and 3 (vertical)
  double dt = 0;                         // the mean step
  unit u = unit::none;
};

// Reads a record file line by line, strictly: blanks, tabs or one comma
// (blanks around it allowed) between the four values of a row; what the
// spectrum program's free-form reader would also take (repeat counts, null
// values, a row over two lines, extra values) is refused. Blank lines may
// end the file but not stand among the rows. The step is the mean one; a
// step that differs from it by more than 1 % is refused. Throws a refusal;
// a file that cannot be read is a refusal at line 0.
record read(const std::string& path);
// The same rules on a file's bytes, named `name` in refusals.
record read_text(const std::string& name, std::string_view bytes);

// The record text: the four words on the header line, then row i holding
// the time i·dt (exactly, in decimal: see time_text) and the three columns'
// i-th values (float_text). The columns have equal lengths.
std::string write_text(const std::array<std::string, 4>& words, double dt,
                       const std::array<std::vector<float>, 3>& columns);
// i times the shortest decimal text of dt, multiplied exactly in decimal, so
// that the times of a long record keep an even step; written as %g writes a
// number with just the significant digits it has ("0.015", "10" as "1e+01",
// "0" for i = 0). i >= 0; dt > 0 and finite.
std::string time_text(long long i, double dt);
// The same for many rows: dt's shortest decimal found once.
class step_decimal {
 public:
  explicit step_decimal(double dt);
  std::string times(long long i) const;

 private:
  std::string digits_;  // of the shortest decimal of dt, without the point
  long long power_ = 0;  // of ten, of the last digit
};

// A number as a record file writes it: an optional sign, digits with an
// optional point (".5" and "5." too), an optional exponent after E, e, D or
// d; nothing else (no blanks, words, hex or digit separators). Converted
// correctly rounded; a value beyond a double reads as an infinity.
bool read_number(std::string_view text, double& value);

// The shortest decimal text that reads back to the same double.
std::string double_text(double x);
// The shortest decimal text that reads back (to double, then to float) as f;
// "0" for either zero.
std::string float_text(float f);

}  // namespace recordfile
