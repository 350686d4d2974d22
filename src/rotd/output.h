#pragma once
// rspec-rotd's two tables as text, and their way to their names.
#include <string>
#include <vector>

#include "recordfile/recordfile.h"
#include "rotd/engine.h"
#include "rotd/measures.h"

namespace rotd {

// The spectra: a header line, then a row per damping and period. `u` names
// the acceleration unit of the values (none: "record unit").
std::string spectra_text(const std::vector<row>& rows, const request& r, recordfile::unit u);

// The measures: h1, h2, v, then rotd50 and rotd100 (their peaks only).
std::string measures_text(const record_measures& m, recordfile::unit u);

// A file to write and the text it gets.
struct output_file {
  std::string name;
  std::string text;
};

// Puts each text at its name whole (the writer module's way, outfile.h):
// each is built unnamed beside its name, and only when every one is
// complete are they put at their names. Without `force` an existing name is
// refused; with it only a regular file (or a link to one) is replaced. On
// failure returns false with `why` set to "NAME: reason"; nothing of its own
// is left behind.
bool put_in_place(const std::vector<output_file>& files, bool force, std::string& why);

}  // namespace rotd
