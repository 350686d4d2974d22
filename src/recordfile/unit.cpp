// The acceleration units a record's header words name.
#include <cctype>

#include "recordfile/recordfile.h"

namespace recordfile {

const char* unit_word(unit u) {
  switch (u) {
    case unit::gal: return "gal";
    case unit::g: return "g";
    case unit::mg: return "mg";
    case unit::ms2: return "ms-2";
    case unit::none: break;
  }
  return "";
}

// Centimetres per second squared in one of each unit: 1 m/s² is 100 gal, and 1 mg is a thousandth
// of 980.665.
double gal_per(unit u) {
  switch (u) {
    case unit::gal: return 1.0;
    case unit::g: return 980.665;
    case unit::mg: return 0.980665;
    case unit::ms2: return 100.0;
    case unit::none: break;
  }
  return 0.0;
}

unit word_unit(const std::string& w) {
  if (w.size() < 3 || w.back() != ')') return unit::none;
  // The text between the last ( and the closing ) is lowercased and compared whole: "HNE(MS-2)"
  // gives ms2, "H(gals)" none.
  size_t open = w.rfind('(');
  if (open == std::string::npos) return unit::none;
  std::string inner;
  for (size_t i = open + 1; i + 1 < w.size(); ++i)
    inner += static_cast<char>(std::tolower(static_cast<unsigned char>(w[i])));
  for (unit u : {unit::gal, unit::g, unit::mg, unit::ms2})
    if (inner == unit_word(u)) return u;
  return unit::none;
}

unit header_unit(const std::array<std::string, 4>& words) {
  unit found = unit::none;
  for (const std::string& w : words) {
    unit u = word_unit(w);
    if (u == unit::none) continue;
    // A second, different unit makes the whole header none: "UP(g)" then "H360(gal)" gives none,
    // not g.
    if (found != unit::none && u != found) return unit::none;
    found = u;
  }
  return found;
}

}  // namespace recordfile
