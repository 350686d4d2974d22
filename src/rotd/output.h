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

// True when `name` exists (a link that leads nowhere included).
bool exists(const std::string& name);

// Puts each text at its name whole: each is written to a temporary file
// beside its name, and only when every one is complete are they moved into
// place, by link (which never replaces a file) or, with `force`, by rename.
// On failure returns false with `why` set to "NAME: reason" and removes its
// temporary files.
bool put_in_place(const std::vector<output_file>& files, bool force, std::string& why);

}  // namespace rotd
