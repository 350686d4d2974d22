#pragma once
// A named file a tool writes reaches its name whole or not at all.
//
// The output is built unnamed (O_TMPFILE in the folder it goes to) and
// linked to its name only when complete, so nothing but a whole new file
// can appear there; replacing a file links it to a short temporary name
// (.rspec-XXXXXX) and renames that over the file. Where the filesystem
// refuses unnamed files, a named temporary file beside the output takes
// their place, and SIGTERM, SIGHUP, SIGINT and SIGXFSZ remove it before the
// process ends (SIGKILL cannot be caught: it leaves that file behind).
//
// What may be replaced: only a regular file, and with `force`. Where the
// name is a symbolic link to a regular file, that file is replaced and the
// link kept. Any other existing name (a device, a FIFO, a folder, a socket,
// a link that leads nowhere or to anything but a regular file) is refused,
// with or without `force`. A new file gets the mode 0666 less the umask; a
// replaced file keeps its permission bits (its owner becomes the writer).
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace outfile {

// Done (err 0), or the system's error number and one line "NAME: reason".
// EEXIST: the name exists and `force` was not given.
struct result {
  int err = 0;
  std::string message;
  bool ok() const { return err == 0; }
};

// Whether `name` may be written: refused as place() would refuse it before
// writing anything (an existing name without force, a name that is not a
// regular file or a link to one). For a tool to refuse before its work.
result check(const std::string& name, bool force);
// The same, and refused also when `name` is one of the files the tool reads
// (the same file by device and inode, through any link): a tool never
// writes over its own input.
result check(const std::string& name, bool force, const std::vector<std::string>& inputs);

// One output being built, unnamed (or under its temporary name) until
// commit(); discarded when it goes without a commit.
class pending {
 public:
  pending() = default;
  pending(const pending&) = delete;
  pending& operator=(const pending&) = delete;
  ~pending();

  result open(const std::string& name, bool force);
  // The file's descriptor, for a writer that writes by itself.
  int fd() const { return fd_; }
  result write(std::string_view bytes);
  // Flushes the file to the disk and puts it at its name.
  result commit();
  // Drops the output: nothing appears at the name.
  void discard();

 private:
  result fail(int err);

  std::string name_;    // as the tool was given it (for messages)
  std::string target_;  // where the file goes (a link's file for a link)
  std::string temp_;    // the named temporary file, when unnamed ones are refused
  int fd_ = -1;
  int slot_ = -1;       // the temporary name's place among those removed on a signal
  bool replace_ = false;
};

// The whole output at once: `bytes`, or what `writer` writes on the
// descriptor it gets (it returns 0, or the error number of its failure).
result place(const std::string& name, std::string_view bytes, bool force);
result place(const std::string& name, const std::function<int(int fd)>& writer, bool force);

}  // namespace outfile
