/*
 * Turns a component name, as a file writes it, into a label and a vertical mark, and turns a civil
 * date into a day count from 1970-01-01.
 */
#include "import/channel.h"

#include <cctype>

#include "import/numtext.h"

namespace import {

bool name_component(const std::string& text, std::string& label, bool& vertical) {
  std::string t = upper(trim(text));
  long long azimuth;
  // A bare integer is taken as an azimuth, so "90" gives "H90"; a number outside 0..360 yields
  // nothing.
  if (parse_int(t, azimuth)) {
    if (azimuth < 0 || azimuth > 360) return false;
    label = "H" + std::to_string(azimuth);
    vertical = false;
    return true;
  }
  static const char* const verticals[] = {"UP", "DOWN", "DWN", "UD", "U-D", "V", "VER", "VERT",
                                          "VERTICAL", "Z"};
  for (const char* v : verticals)
    if (t == v) {
      label = t == "U-D" ? "UD" : t;
      vertical = true;
      return true;
    }
  // Anything else is a horizontal name of letters, digits and dashes; a
  // channel code (HNE, BHZ, HN1) is vertical when it ends in Z.
  std::string clean;
  for (char c : t) {
    if (std::isalnum(static_cast<unsigned char>(c))) clean += c;
    else if (c == '-' || c == '_' || c == '.') clean += '-';
    else return false;
  }
  if (clean.empty() || !std::isalnum(static_cast<unsigned char>(clean[0]))) return false;
  // Underscores and dots have already become '-', so "N_S" and "N.S" also end as "NS".
  if (clean == "N-S" || clean == "E-W") clean.erase(1, 1);
  label = clean;
  // Only a three-character code ending in Z counts as vertical here, e.g. "HNZ"; a lone "Z"
  // matched the list above.
  vertical = clean.size() == 3 && clean[2] == 'Z';
  return true;
}

long long civil_day(long long y, int m, int d) {
  // Years start in March, so a leap day falls last; 1970-01-01 gives era 4 and doe 135080, i.e.
  // 584388 + 135080 − 719468 = 0.
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long doy = (153LL * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace import
