/*
 * Small helpers that read option values: a finite number by the record file's rule, a comma list
 * split into its items, and a copy without blanks at the ends.
 */
#include "rotd/numbers.h"

#include <cmath>

#include "recordfile/recordfile.h"

namespace rotd {

bool parse_number(const std::string& text, double& value) {
  return recordfile::read_number(text, value) && std::isfinite(value);
}

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  std::string::size_type at = 0;
  for (;;) {
    std::string::size_type comma = text.find(',', at);
    // Every comma ends an item, so "" gives one empty item and "a," gives two.
    out.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) return out;
    at = comma + 1;
  }
}

std::string trimmed(const std::string& text) {
  std::string::size_type b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return text.substr(b, text.find_last_not_of(" \t") - b + 1);
}

}  // namespace rotd
