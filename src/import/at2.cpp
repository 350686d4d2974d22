// PEER AT2: one component, in g as published. Header lines (4, or up to 7
// for rotated or scaled records): line 2 ends with the component after its
// last comma, a line names the unit ("UNITS OF G"; GAL, CM/S/S, M/S/S and
// MG are read as what they say), and the last one gives the number of points and
// the interval, as "NPTS= 7999, DT= .0050 SEC" or as "3930 0.00500 NPTS, DT".
// Then the values, separated by blanks, the last line partial. No start time.
#include <cmath>

#include "import/formats.h"
#include "import/numtext.h"

namespace import {

namespace {

// The number after "KEY=" (blanks allowed around the '='), up to a blank or comma.
bool keyed(const std::string& up, const char* key, std::string& value) {
  size_t at = up.find(key);
  if (at == std::string::npos) return false;
  at = up.find_first_not_of(" \t", at + std::string(key).size());
  if (at == std::string::npos || up[at] != '=') return false;
  at = up.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos) return false;
  size_t e = up.find_first_of(" \t,", at);
  value = up.substr(at, e == std::string::npos ? e : e - at);
  return true;
}

// The unit a header names after "UNITS OF" (upper case), e.g. "G", "GAL",
// "CM/S/S"; false for a unit this reader does not know.
bool named_unit(const std::string& word, unit& u) {
  static const struct {
    const char* word;
    unit u;
  } kUnits[] = {{"G", unit::g},          {"MG", unit::mg},          {"GAL", unit::gal},
                {"CM/S/S", unit::gal},   {"CM/S2", unit::gal},      {"CM/S^2", unit::gal},
                {"CM/SEC/SEC", unit::gal}, {"CM/SEC2", unit::gal},  {"CM/SEC^2", unit::gal},
                {"M/S/S", unit::ms2},    {"M/S2", unit::ms2},       {"M/S^2", unit::ms2},
                {"M/SEC/SEC", unit::ms2}, {"M/SEC2", unit::ms2},    {"M/SEC^2", unit::ms2}};
  for (const auto& k : kUnits)
    if (word == k.word) {
      u = k.u;
      return true;
    }
  return false;
}

}  // namespace

std::vector<channel> read_at2(const text_file& f) {
  int npts_line = 0;
  for (int n = 1; n <= 7 && npts_line == 0; ++n)
    if (upper(f.at(n)).find("NPTS") != std::string::npos) npts_line = n;
  const std::string up = upper(f.at(npts_line));
  std::string count_text, dt_text;
  if (up.find('=') != std::string::npos) {
    if (!keyed(up, "NPTS", count_text) || !keyed(up, "DT", dt_text))
      f.refuse(npts_line, "expected \"NPTS= n, DT= s\"");
  } else {  // "3930 0.00500 NPTS, DT"
    std::string t = trim(up);
    size_t b = t.find_first_of(" \t");
    size_t c = b == std::string::npos ? b : t.find_first_not_of(" \t", b);
    size_t d = c == std::string::npos ? c : t.find_first_of(" \t,", c);
    if (d == std::string::npos || t.find("NPTS", d) == std::string::npos)
      f.refuse(npts_line, "expected \"n s NPTS, DT\"");
    count_text = t.substr(0, b);
    dt_text = t.substr(c, d - c);
  }
  long long npts;
  double dt;
  if (!parse_int(count_text, npts) || npts < 0)
    f.refuse(npts_line, "the number of points is not a whole number: \"" + count_text + "\"");
  if (!parse_real(dt_text, dt) || !(dt > 0) || !std::isfinite(dt))
    f.refuse(npts_line, "the interval is not a positive number: \"" + dt_text + "\"");

  channel c;
  bool unit_named = false;
  for (int n = 1; n < npts_line; ++n) {
    const std::string h = upper(f.at(n));
    if (h.find("VELOCITY") != std::string::npos || h.find("DISPLACEMENT") != std::string::npos)
      f.refuse(n, "not an acceleration record: \"" + trim(f.at(n)) + "\"");
    const size_t at = h.find("UNITS OF ");
    if (at == std::string::npos || unit_named) continue;
    // The word after it, up to a blank or a comma.
    std::string word = trim(h.substr(at + 9));
    word = word.substr(0, word.find_first_of(" \t,"));
    if (!word.empty() && word.back() == '.') word.pop_back();  // the end of a sentence
    if (!named_unit(word, c.u))
      f.refuse(n, "the unit \"" + word + "\" is not one this program reads (G, MG, GAL, CM/S/S, M/S/S)");
    unit_named = true;
  }
  if (!unit_named) f.refuse(npts_line, "no header line says the unit (\"UNITS OF G\")");

  c.file = f.name;
  c.line = c.dt_line = npts_line;
  c.dt = dt;
  const std::string& l2 = f.at(2);
  std::string name = trim(l2.substr(l2.rfind(',') == std::string::npos ? 0 : l2.rfind(',') + 1));
  if (npts_line < 3 || !name_component(name, c.label, c.vertical))
    f.refuse(2, "cannot tell the component from the end of line 2: \"" + name + "\"");
  int after = read_values(f, npts_line + 1, npts, {0, 0, 0}, c.values);
  for (int n = after; n <= f.count(); ++n)
    if (!trim(f.at(n)).empty()) f.refuse(n, "values after the " + std::to_string(npts) + " declared");
  return {c};
}

}  // namespace import
