// The writer module in this process: what each kind of existing name gets,
// the modes, and that nothing but the whole output ever appears in the
// folder. (A name of 254 characters: tests/import/import_output_test.cpp.)
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "outfile/outfile.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::read_file;
using testsupport::temp_dir;
using testsupport::write_file;

std::vector<std::string> names_in(const temp_dir& dir) {
  std::vector<std::string> n;
  for (const auto& e : fs::directory_iterator(dir.path())) n.push_back(e.path().filename().string());
  std::sort(n.begin(), n.end());
  return n;
}

mode_t mode_of(const fs::path& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

mode_t umask_now() {
  const mode_t m = umask(0);
  umask(m);
  return m;
}

// What stands at "out" before, with and without force: the result, and
// what is then at "out" and in the folder.
TEST(Outfile, EachKindOfExistingName) {
  struct existing_case {
    const char* name;
    void (*make)(const temp_dir&);
    bool force;
    int err;
    std::string message;  // after "out: "
    std::vector<std::string> after;
  };
  const std::string regular_only = " (--force replaces only a regular file or a link to one)";
  const existing_case cases[] = {
      {"nothing", [](const temp_dir&) {}, false, 0, "", {"out"}},
      {"regular", [](const temp_dir& d) { write_file(d / "out", "old"); }, false, EEXIST,
       "exists (--force replaces it)", {"out"}},
      {"regular, force", [](const temp_dir& d) { write_file(d / "out", "old"); }, true, 0, "", {"out"}},
      {"folder", [](const temp_dir& d) { fs::create_directory(d / "out"); }, true, EEXIST, "a folder" + regular_only,
       {"out"}},
      {"fifo", [](const temp_dir& d) { mkfifo((d / "out").c_str(), 0600); }, true, EEXIST, "a FIFO" + regular_only,
       {"out"}},
      {"fifo, no force", [](const temp_dir& d) { mkfifo((d / "out").c_str(), 0600); }, false, EEXIST,
       "a FIFO" + regular_only, {"out"}},
      {"dangling link", [](const temp_dir& d) { fs::create_symlink("nowhere", d / "out"); }, true, EEXIST,
       "a symbolic link that leads nowhere" + regular_only, {"out"}},
      {"link to a folder",
       [](const temp_dir& d) {
         fs::create_directory(d / "dir");
         fs::create_symlink("dir", d / "out");
       },
       true, EEXIST, "a symbolic link to a folder" + regular_only, {"dir", "out"}},
      {"link to a file, no force",
       [](const temp_dir& d) {
         write_file(d / "file", "old");
         fs::create_symlink("file", d / "out");
       },
       false, EEXIST, "exists (--force replaces it)", {"file", "out"}},
  };
  for (const existing_case& c : cases) {
    temp_dir dir;
    c.make(dir);
    const std::string out = (dir / "out").string();
    EXPECT_EQ(outfile::check(out, c.force).err, c.err) << c.name;
    const outfile::result r = outfile::place(out, "new\n", c.force);
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.message, c.err ? out + ": " + c.message : "") << c.name;
    EXPECT_EQ(names_in(dir), c.after) << c.name;
    if (c.err == 0) {
      EXPECT_EQ(read_file(dir / "out"), "new\n") << c.name;
    } else if (fs::is_regular_file(dir / "out")) {
      EXPECT_EQ(read_file(dir / "out"), "old") << c.name;
    }
  }
}

// A link to a file: the file is replaced and keeps its permission bits;
// the link stays a link. A new file gets 0666 less the umask.
TEST(Outfile, LinkKeptAndModes) {
  temp_dir dir;
  fs::create_directory(dir / "sub");
  write_file(dir / "sub" / "file", "old");
  chmod((dir / "sub" / "file").c_str(), 0640);
  fs::create_symlink("sub/file", dir / "out");
  ASSERT_TRUE(outfile::place((dir / "out").string(), "new\n", true).ok());
  EXPECT_TRUE(fs::is_symlink(dir / "out"));
  EXPECT_EQ(read_file(dir / "sub" / "file"), "new\n");
  EXPECT_EQ(mode_of(dir / "sub" / "file"), 0640u);
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"out", "sub"}));
  ASSERT_TRUE(outfile::place((dir / "sub" / "fresh").string(), "x", false).ok());
  EXPECT_EQ(mode_of(dir / "sub" / "fresh"), 0666 & ~umask_now());
}

// Until commit nothing is in the folder; a writer's failure and a discard
// leave nothing; a name that appeared meanwhile is not replaced.
TEST(Outfile, NothingButTheWholeOutput) {
  temp_dir dir;
  const std::string out = (dir / "out").string();
  outfile::pending p;
  ASSERT_TRUE(p.open(out, false).ok());
  ASSERT_TRUE(p.write(std::string(100000, 'a')).ok());
  EXPECT_TRUE(names_in(dir).empty());
  write_file(dir / "out", "theirs");
  const outfile::result r = p.commit();
  EXPECT_EQ(r.err, EEXIST);
  EXPECT_EQ(r.message, out + ": exists (--force replaces it)");
  EXPECT_EQ(read_file(dir / "out"), "theirs");

  const outfile::result w = outfile::place((dir / "w").string(), [](int) { return ENOSPC; }, false);
  EXPECT_EQ(w.err, ENOSPC);
  EXPECT_EQ(w.message, (dir / "w").string() + ": No space left on device");
  {
    outfile::pending q;
    ASSERT_TRUE(q.open((dir / "q").string(), false).ok());
    ASSERT_TRUE(q.write("gone").ok());
  }
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"out"});
  const outfile::result missing = outfile::place((dir / "no" / "x").string(), "x", false);
  EXPECT_EQ(missing.message, (dir / "no" / "x").string() + ": No such file or directory");
}

}  // namespace
