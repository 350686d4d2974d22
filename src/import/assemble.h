#pragma once
// From the components of the input files to the three columns of a record.
#include <array>
#include <string>
#include <vector>

#include "import/channel.h"
#include "layout/table.h"

namespace import {

using layout::kCapacity;  // rows the spectrum program holds

struct assembly_options {
  unit out = unit::gal;
  bool truncate = false;   // keep the first kCapacity rows of a longer record
  bool no_limit = false;   // keep every row, beyond what the spectrum program holds
  bool no_vertical = false;
};

// The record ready to write: floats as the spectrum program will hold them.
struct record {
  std::array<std::string, 4> words;
  double dt = 0;
  std::array<std::vector<float>, 3> columns;
  std::vector<std::string> notes;  // what was done that the user should hear of
};

// Picks the two horizontals (in the order met) and the vertical, checks
// their intervals, aligns them on their start times and keeps the common
// overlap, applies the capacity and converts the unit. Problems are added to
// `problems` as "FILE:LINE: text"; the record is valid when none were added.
record assemble(const std::vector<channel>& components, const assembly_options& o,
                std::vector<std::string>& problems);

}  // namespace import
