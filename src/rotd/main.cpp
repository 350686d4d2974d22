// rspec-rotd: orientation-independent response spectra (RotD0, RotD50,
// RotD100 and any other percentile over the horizontal directions) of one
// record, at any periods and several dampings, and the record's ground-motion
// measures. Exit status 0 when written, 1 when the record cannot be used, 2
// for bad usage, a refusal to overwrite (or to replace anything but a
// regular file) or a failure to write.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "outfile/outfile.h"
#include "recordfile/recordfile.h"
#include "rotd/measures.h"
#include "rotd/options.h"
#include "rotd/output.h"
#include "version/version.h"

namespace {

int say(const std::string& line, int status) {
  std::fprintf(stderr, "rspec-rotd: %s\n", line.c_str());
  return status;
}

// The record's samples in the unit asked for; `u` becomes that unit.
void convert(recordfile::record& rec, recordfile::unit to) {
  const double factor = recordfile::gal_per(rec.u) / recordfile::gal_per(to);
  for (auto& column : rec.a)
    for (double& x : column) x *= factor;
  rec.u = to;
}

int write_stdout(const std::string& text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    return say(std::string("standard output: ") + (errno ? std::strerror(errno) : "cannot be written"), 2);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  rotd::options o;
  try {
    switch (rotd::parse_options(argc, argv, o)) {
      case rotd::verdict::help:
        std::fputs(rotd::kUsage, stdout);
        return 0;
      case rotd::verdict::version:
        std::printf("rspec-rotd %s\n", companion::kVersion);
        return 0;
      case rotd::verdict::run:
        break;
    }
  } catch (const rotd::usage_error& e) {
    return say(e.what + " (rspec-rotd --help shows the usage)", 2);
  } catch (const rotd::input_error& e) {
    return say(e.what, 1);
  }
  // An output that may not be written is refused before the work.
  for (const std::string& name : {o.out, o.measures}) {
    if (name.empty()) continue;
    if (outfile::result r = outfile::check(name, o.force, {o.record}); !r.ok()) return say(r.message, 2);
  }

  recordfile::record rec;
  try {
    rec = recordfile::read(o.record);
  } catch (const recordfile::refusal& r) {
    return say(r.text(), 1);
  }
  if (o.convert) {
    if (rec.u == recordfile::unit::none)
      return say(o.record + ": the header names no unit, so --unit cannot convert it", 1);
    convert(rec, o.to);
  }

  std::vector<rotd::output_file> files;
  std::string table;
  try {
    table = rotd::spectra_text(rotd::spectra(rec.a, rec.dt, o.req), o.req, rec.u);
    if (!o.out.empty()) files.push_back({o.out, table});
    if (!o.measures.empty()) {
      const double ms2 = recordfile::gal_per(rec.u) / 100;
      files.push_back({o.measures, rotd::measures_text(rotd::measure(rec.a, rec.dt, ms2), rec.u)});
    }
  } catch (const std::invalid_argument& e) {  // a period too short for the record's numbers, ...
    return say(o.record + ": " + e.what(), 1);
  } catch (const std::bad_alloc&) {
    return say(o.record + ": not enough memory for this record at this upsampling", 1);
  }
  std::string why;
  if (!files.empty() && !rotd::put_in_place(files, o.force, why)) return say(why, 2);
  return o.out.empty() ? write_stdout(table) : 0;
}
