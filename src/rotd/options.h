#pragma once
// rspec-rotd's command line, turned into what the run needs.
#include <string>
#include <vector>

#include "recordfile/recordfile.h"
#include "rotd/engine.h"

namespace rotd {

struct options {
  std::string record;         // RECORD
  std::string out;            // -o; empty: standard output
  std::string measures;       // --measures; empty: none
  bool force = false;
  request req;                // dampings, periods, percentiles, quantity, upsample
  bool convert = false;       // --unit given
  recordfile::unit to = recordfile::unit::none;
};

// What the command line asked for besides a run.
enum class verdict { run, help, version };

// Bad usage: one line for standard error, exit status 2.
struct usage_error {
  std::string what;
};

// An input named by an option cannot be used (a period file): one line,
// exit status 1.
struct input_error {
  std::string what;
};

// Parses argv[1..]; throws usage_error or input_error. The period list needs the quantity
// (period 0 only for psa and sa), so it is read after every option.
verdict parse_options(int argc, char** argv, options& o);

extern const char kUsage[];

}  // namespace rotd
