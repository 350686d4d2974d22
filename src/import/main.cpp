// rspec-import: reads one record's components from SMC, COSMOS V1/V2, PEER
// AT2 and K-NET/KiK-net files and writes a record file the spectrum program
// reads. Exit status 0 when written; 1 when an input cannot be used (one
// line per problem on standard error, nothing written); 2 for bad usage, an
// existing output without --force, an output that is not a regular file (or
// a link to one), or an output that cannot be written.
#include <cstdio>
#include <string>
#include <vector>

#include "import/assemble.h"
#include "import/formats.h"
#include "outfile/outfile.h"
#include "recordfile/recordfile.h"
#include "version/version.h"

namespace {

// The exit statuses every companion shares.
enum status { kDone = 0, kInputUnusable = 1, kUsageOrOutput = 2 };

const char kUsage[] =
    "usage: rspec-import [--unit gal|g|m/s2] [--truncate | --no-limit] [--no-vertical] [--force] -o OUT.dat FILE...\n";

int usage(const std::string& what) {
  std::fprintf(stderr, "rspec-import: %s\n%s", what.c_str(), kUsage);
  return kUsageOrOutput;
}

void say(const std::string& line) { std::fprintf(stderr, "rspec-import: %s\n", line.c_str()); }

}  // namespace

int main(int argc, char** argv) {
  import::assembly_options opt;
  bool force = false;
  std::string out;
  std::vector<std::string> files;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return kDone;
    } else if (a == "--version") {
      std::printf("rspec-import %s\n", companion::kVersion);
      return kDone;
    } else if (a == "--unit" || a.rfind("--unit=", 0) == 0) {
      std::string u = a == "--unit" ? (k + 1 < argc ? argv[++k] : "") : a.substr(7);
      if (u == "gal") opt.out = import::unit::gal;
      else if (u == "g") opt.out = import::unit::g;
      else if (u == "m/s2") opt.out = import::unit::ms2;
      else return usage("--unit takes gal, g or m/s2");
    } else if (a == "--truncate") {
      opt.truncate = true;
    } else if (a == "--no-limit") {
      opt.no_limit = true;
    } else if (a == "--no-vertical") {
      opt.no_vertical = true;
    } else if (a == "--force") {
      force = true;
    } else if (a == "-o") {
      if (k + 1 >= argc) return usage("-o needs a file name");
      out = argv[++k];
    } else if (a == "--") {
      for (++k; k < argc; ++k) files.push_back(argv[k]);
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (opt.truncate && opt.no_limit) return usage("--truncate and --no-limit exclude each other");
  if (out.empty()) return usage("no output file (-o OUT.dat)");
  if (files.empty()) return usage("no input file");
  // An output that may not be written is refused before the work.
  if (outfile::result r = outfile::check(out, force, files); !r.ok()) {
    say(r.message);
    return kUsageOrOutput;
  }

  std::vector<std::string> problems;
  std::vector<import::channel> components;
  for (const std::string& name : files) {
    try {
      import::text_file f = import::text_file::load(name);
      for (auto& c : import::read_components(f)) components.push_back(std::move(c));
    } catch (const import::refusal& r) {
      problems.push_back(r.text());
    }
  }
  import::record rec;
  if (problems.empty()) rec = import::assemble(components, opt, problems);
  if (!problems.empty()) {
    for (const auto& p : problems) say(p);
    return kInputUnusable;
  }
  for (const auto& n : rec.notes) say(n);
  const outfile::result r = outfile::place(out, recordfile::write_text(rec.words, rec.dt, rec.columns), force);
  if (!r.ok()) say(r.message);
  return r.ok() ? kDone : kUsageOrOutput;
}
