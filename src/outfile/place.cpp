#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "outfile/cleanup.h"
#include "outfile/outfile.h"

namespace outfile {
namespace {

const char kOnlyRegular[] = " (--force replaces only a regular file or a link to one)";

result refused(const std::string& name, int err, const std::string& why) { return {err, name + ": " + why}; }

result failed(const std::string& name, int err) { return refused(name, err, std::strerror(err)); }

// What an existing name is, as the refusal says it.
const char* kind(mode_t m) {
  if (S_ISDIR(m)) return "a folder";
  if (S_ISCHR(m)) return "a character device";
  if (S_ISBLK(m)) return "a block device";
  if (S_ISFIFO(m)) return "a FIFO";
  if (S_ISSOCK(m)) return "a socket";
  return "not a regular file";
}

// Where `name` is written and how: `target` is the name itself, or the
// regular file a symbolic link leads to; `replace` when it exists, with the
// permission bits it has in `mode`.
struct where {
  std::string target;
  bool replace = false;
  mode_t mode = 0;
};

result resolve(const std::string& name, bool force, where& w) {
  struct stat st;
  if (lstat(name.c_str(), &st) != 0) {
    if (errno != ENOENT) return failed(name, errno);
    w.target = name;
    return {};
  }
  w.target = name;
  if (S_ISLNK(st.st_mode)) {
    char real[PATH_MAX];
    if (realpath(name.c_str(), real) == nullptr) {
      if (errno == ENOENT) return refused(name, EEXIST, std::string("a symbolic link that leads nowhere") + kOnlyRegular);
      return failed(name, errno);
    }
    if (stat(real, &st) != 0) return failed(name, errno);
    if (!S_ISREG(st.st_mode))
      return refused(name, EEXIST, std::string("a symbolic link to ") + kind(st.st_mode) + kOnlyRegular);
    w.target = real;
  } else if (!S_ISREG(st.st_mode)) {
    return refused(name, EEXIST, std::string(kind(st.st_mode)) + kOnlyRegular);
  }
  if (!force) return refused(name, EEXIST, "exists (--force replaces it)");
  w.replace = true;
  w.mode = st.st_mode & 0777;
  return {};
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A short name in `folder` that does not exist yet (most likely): the
// output's own name may be as long as a name can be.
std::string temp_name(const std::string& folder) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char r[6];
  if (getrandom(r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
    for (size_t k = 0; k < sizeof r; ++k) r[k] = static_cast<unsigned char>(std::rand());
  std::string name = folder + "/.rspec-";
  for (unsigned char c : r) name += kLetters[c % (sizeof kLetters - 1)];
  return name;
}

// Makes a temporary name in `folder` by `make` (which returns 0 or an error
// number; EEXIST tries another name), held for removal on a signal.
template <class F>
int make_temp(const std::string& folder, std::string& temp, int& slot, F make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = temp_name(folder);
    cleanup::block();
    slot = cleanup::hold(temp);
    const int err = make(temp);
    if (err != 0) cleanup::release(slot), slot = -1;
    cleanup::unblock();
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

// Unlinks a held temporary name and lets it go.
void drop_temp(std::string& temp, int& slot) {
  if (temp.empty()) return;
  cleanup::block();
  unlink(temp.c_str());
  cleanup::release(slot);
  cleanup::unblock();
  temp.clear();
  slot = -1;
}

// Renames a held temporary name over `target` and lets the name go.
int rename_temp(std::string& temp, int& slot, const std::string& target) {
  cleanup::block();
  const int err = rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
  if (err != 0) unlink(temp.c_str());
  cleanup::release(slot);
  cleanup::unblock();
  temp.clear();
  slot = -1;
  return err;
}

bool proc_fd_usable() { return access("/proc/self/fd", X_OK) == 0; }

}  // namespace

result check(const std::string& name, bool force) {
  where w;
  return resolve(name, force, w);
}

result check(const std::string& name, bool force, const std::vector<std::string>& inputs) {
  struct stat out;
  if (stat(name.c_str(), &out) == 0)
    for (const std::string& input : inputs) {
      struct stat in;
      if (stat(input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return refused(name, EEXIST, "is the input " + input + " (a tool never writes over what it reads)");
    }
  return check(name, force);
}

pending::~pending() { discard(); }

void pending::discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  drop_temp(temp_, slot_);
}

result pending::fail(int err) {
  discard();
  if (err == EEXIST) return refused(name_, err, "exists (--force replaces it)");
  return failed(name_, err);
}

result pending::open(const std::string& name, bool force) {
  discard();
  name_ = name;
  where w;
  if (result r = resolve(name, force, w); !r.ok()) return r;
  target_ = w.target;
  replace_ = w.replace;
  const std::string folder = folder_of(target_);
  if (proc_fd_usable()) {
    // Created with 0666 less the umask, the mode of a new file.
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return fail(errno);
  }
  if (fd_ < 0) {
    // No unnamed files here: a named one, removed on the ending signals.
    int fd = -1;
    const int err = make_temp(folder, temp_, slot_, [&fd](const std::string& t) {
      fd = ::open(t.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
      return fd < 0 ? errno : 0;
    });
    if (err != 0) return fail(err);
    fd_ = fd;
  }
  if (replace_ && fchmod(fd_, w.mode) != 0) return fail(errno);
  return {};
}

result pending::write(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) return fail(EIO);
    done += static_cast<size_t>(n);
  }
  return {};
}

result pending::commit() {
  if (fd_ < 0) return fail(EBADF);
  if (fsync(fd_) != 0 && errno != EINVAL) return fail(errno);
  int err = 0;
  if (temp_.empty()) {
    // Unnamed: linked through /proc/self/fd, which follows it to the file.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (!replace_) {
      err = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    } else {
      err = make_temp(folder_of(target_), temp_, slot_, [&self](const std::string& t) {
        return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, t.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
      });
      if (err == 0) err = rename_temp(temp_, slot_, target_);
    }
    const int closed = close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    if (err == 0) err = closed;
  } else {
    err = close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    if (err == 0 && replace_) {
      err = rename_temp(temp_, slot_, target_);
    } else if (err == 0) {
      err = link(temp_.c_str(), target_.c_str()) == 0 ? 0 : errno;
      drop_temp(temp_, slot_);
    }
  }
  if (err != 0) return fail(err);
  return {};
}

result place(const std::string& name, const std::function<int(int fd)>& writer, bool force) {
  pending p;
  if (result r = p.open(name, force); !r.ok()) return r;
  if (const int err = writer(p.fd()); err != 0) {
    p.discard();
    return failed(name, err);
  }
  return p.commit();
}

result place(const std::string& name, std::string_view bytes, bool force) {
  pending p;
  if (result r = p.open(name, force); !r.ok()) return r;
  if (result r = p.write(bytes); !r.ok()) return r;
  return p.commit();
}

}  // namespace outfile
