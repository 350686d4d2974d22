// rspec-import's output and odd inputs as a real process: killed in the
// middle of writing it leaves nothing but the old output or nothing; --force
// replaces only a regular file (a link's file, the link kept) and never a
// device; a name of 254 characters works; a FIFO or a device as input ends
// at the bounds. tests/outfile/shims/midwrite.cpp raises the signal in the
// middle of the write, and refuses unnamed files where a case says so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include "import/import_support.h"

namespace importtest {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kInputs = {"a.at2", "b.at2", "v.at2"};

// Three components of 3000 rows: an output of some 36 kB.
void write_inputs(const temp_dir& dir) {
  const std::vector<long long> v(3000, 7);
  write_file(dir / "a.at2", at2(v, "360", 0));
  write_file(dir / "b.at2", at2(v, "270", 0));
  write_file(dir / "v.at2", at2(v, "UP", 0));
}

std::vector<std::string> names_in(const temp_dir& dir) {
  std::vector<std::string> n;
  for (const auto& e : fs::directory_iterator(dir.path())) n.push_back(e.path().filename().string());
  std::sort(n.begin(), n.end());
  return n;
}

testsupport::outcome import_with(const temp_dir& dir, std::vector<std::string> args, testsupport::run_options o) {
  args.insert(args.begin(), IMPORT_PROGRAM);
  o.cwd = dir.path().string();
  o.has_stdin = false;
  return testsupport::run(args, "", o);
}

struct signal_case {
  const char* name;
  int sig;
  bool no_tmpfile;  // the filesystem refuses unnamed files: a named temporary one
  bool old_out;     // an older out.dat stands, replaced with --force
};
void PrintTo(const signal_case& c, std::ostream* os) { *os << c.name; }

// SIGKILL cannot be caught: only an unnamed output is safe from it.
const signal_case kSignals[] = {
    {"KillNew", SIGKILL, false, false},        {"KillOverOld", SIGKILL, false, true},
    {"TermNew", SIGTERM, false, false},        {"TermNamedTemp", SIGTERM, true, false},
    {"HupNamedTempOverOld", SIGHUP, true, true}, {"IntNamedTemp", SIGINT, true, false},
    {"XfszNew", SIGXFSZ, false, false},        {"XfszNamedTempOverOld", SIGXFSZ, true, true},
};

class Signals : public testing::TestWithParam<signal_case> {};

TEST_P(Signals, LeaveTheOldOutputOrNothing) {
  const signal_case& c = GetParam();
  temp_dir dir;
  write_inputs(dir);
  if (c.old_out) write_file(dir / "out.dat", "old\n");
  testsupport::run_options o;
  o.preload = MIDWRITE_SHIM;
  if (c.sig == SIGXFSZ) {
    o.file_size_limit = 8192;  // the write passes it: the kernel's SIGXFSZ
    o.file_size_signal = true;
  } else {
    o.env.push_back({"RSPEC_MIDWRITE_SIGNAL", std::to_string(c.sig)});
  }
  if (c.no_tmpfile) o.env.push_back({"RSPEC_NO_TMPFILE", "1"});
  std::vector<std::string> args = {"-o", "out.dat", "a.at2", "b.at2", "v.at2"};
  if (c.old_out) args.insert(args.begin(), "--force");
  const testsupport::outcome r = import_with(dir, args, o);
  EXPECT_EQ(r.signal, c.sig) << r.err;
  std::vector<std::string> expected = kInputs;
  if (c.old_out) expected.push_back("out.dat");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir), expected);
  if (c.old_out) {
    EXPECT_EQ(read_file(dir / "out.dat"), "old\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Import, Signals, testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// The same run without a signal writes the whole record (the shim alone
// changes nothing), through the named temporary file too.
TEST(ImportOutput, NamedTemporaryFileWhole) {
  temp_dir dir;
  write_inputs(dir);
  testsupport::run_options o;
  o.preload = MIDWRITE_SHIM;
  o.env.push_back({"RSPEC_NO_TMPFILE", "1"});
  write_file(dir / "out.dat", "old\n");
  const testsupport::outcome r = import_with(dir, {"--force", "-o", "out.dat", "a.at2", "b.at2", "v.at2"}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(parse_record(read_file(dir / "out.dat")).t.size(), 3000u);
  EXPECT_EQ(names_in(dir).size(), 4u);
}

// --force over a character device: refused, the device left a device. As
// root the device is a node made in the folder (the same numbers as
// /dev/full), so that a faulty build harms no device of the machine's; as
// another user it is /dev/full itself.
TEST(ImportOutput, ForceNeverReplacesADevice) {
  struct stat full;
  if (stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode)) GTEST_SKIP() << "/dev/full is not a character device here";
  temp_dir dir;
  write_inputs(dir);
  for (bool as_root : {true, false}) {
    if (as_root && getuid() != 0) {
      std::cerr << "not root: the case as root is skipped\n";
      continue;
    }
    std::string device = "/dev/full";
    if (as_root) {
      if (mknod((dir / "full").c_str(), S_IFCHR | 0666, full.st_rdev) != 0) {
        std::cerr << "cannot make a device node here: the case as root is skipped\n";
        continue;
      }
      device = (dir / "full").string();
    }
    testsupport::run_options o;
    o.drop_privileges = !as_root;
    const testsupport::outcome r =
        import_with(dir, {"--force", "-o", device, "a.at2", "b.at2", "v.at2"}, o);
    EXPECT_EQ(r.status, 2) << device;
    EXPECT_EQ(r.err, "rspec-import: " + device +
                         ": a character device (--force replaces only a regular file or a link to one)\n");
    struct stat after;
    ASSERT_EQ(stat(device.c_str(), &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode) && after.st_rdev == full.st_rdev) << device;
  }
}

// A link to a regular file: the file replaced, the link kept. A name of 254
// characters, new and replaced.
TEST(ImportOutput, LinkKeptAndLongestName) {
  temp_dir dir;
  write_inputs(dir);
  fs::create_directory(dir / "kept");
  write_file(dir / "kept" / "r.dat", "old\n");
  fs::create_symlink("kept/r.dat", dir / "link.dat");
  const std::string longest(254, 'r');
  for (const std::vector<std::string>& out :
       {std::vector<std::string>{"--force", "-o", "link.dat"}, {"-o", longest}, {"--force", "-o", longest}}) {
    std::vector<std::string> args = out;
    args.insert(args.end(), kInputs.begin(), kInputs.end());
    const testsupport::outcome r = import_with(dir, args, {});
    EXPECT_EQ(r.status, 0) << out.back() << ": " << r.err;
  }
  EXPECT_TRUE(fs::is_symlink(dir / "link.dat"));
  EXPECT_EQ(parse_record(read_file(dir / "kept" / "r.dat")).t.size(), 3000u);
  EXPECT_EQ(parse_record(read_file(dir / longest)).t.size(), 3000u);
  EXPECT_EQ(names_in(dir).size(), 6u);  // the inputs, kept/, link.dat and the long name
}

// Inputs that are not regular files are read as streams, within the same
// bounds: a FIFO with a line over 1 MB, a FIFO with more values than three
// components of the largest record, and /dev/zero (one endless line). Under
// a memory limit, so that an unbounded read ends too.
TEST(ImportOutput, StreamsEndAtTheBounds) {
  std::string wide;
  const std::string line_of_values = [] {
    std::string l;
    for (int k = 0; k < 500000; ++k) l += "0 ";
    return l + "\n";
  }();
  for (int k = 0; k < 61; ++k) wide += line_of_values;
  const struct {
    const char* input;
    std::string fed;  // empty: the input is a device
    std::string err;
  } cases[] = {
      {"long.at2", std::string(2 << 20, '0'),
       "rspec-import: long.at2:1: a line longer than 1048576 bytes: no record format has one\n"},
      {"wide.at2", wide,
       "rspec-import: wide.at2:61: more than 30000000 lines or values: more than a record of 10000000 samples "
       "in each of three components holds\n"},
      {"/dev/zero", "", "rspec-import: /dev/zero:1: a line longer than 1048576 bytes: no record format has one\n"},
  };
  for (const auto& c : cases) {
    temp_dir dir;
    pid_t feeder = c.fed.empty() ? -1 : testsupport::feed_fifo(dir / c.input, c.fed);
    testsupport::run_options o;
    // The sanitizers' shadow memory does not fit an address-space limit:
    // there the time limit alone ends an unbounded read.
    if (!RSPEC_SANITIZED) o.memory_limit = 512L << 20;
    o.timeout_seconds = 30;
    const testsupport::outcome r = import_with(dir, {"-o", "out.dat", c.input}, o);
    if (feeder > 0) {
      kill(feeder, SIGKILL);
      waitpid(feeder, nullptr, 0);
    }
    EXPECT_EQ(r.status, 1) << c.input;
    EXPECT_TRUE(r.err == c.err) << r.err.substr(0, 200);
    EXPECT_FALSE(fs::exists(dir / "out.dat"));
  }
}

}  // namespace
}  // namespace importtest
