// Writing a record file: the header line, then "time a1 a2 a3" rows.
#include "recordfile/recordfile.h"

namespace recordfile {

std::string write_text(const std::array<std::string, 4>& words, double dt,
                       const std::array<std::vector<float>, 3>& columns) {
  std::string out = words[0] + " " + words[1] + " " + words[2] + " " + words[3] + "\n";
  const size_t rows = columns[0].size();
  out.reserve(out.size() + rows * 40);
  const step_decimal step(dt);
  for (size_t i = 0; i < rows; ++i) {
    out += step.times(static_cast<long long>(i));
    for (const auto& col : columns) {
      out += ' ';
      out += float_text(col[i]);
    }
    out += '\n';
  }
  return out;
}

}  // namespace recordfile
