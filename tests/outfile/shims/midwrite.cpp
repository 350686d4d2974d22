// Loaded with LD_PRELOAD into a tool that writes a file, as the world may
// treat it:
//   RSPEC_MIDWRITE_SIGNAL  N: the first write of more than 4096 bytes to a
//                          regular file writes half of them, then raises
//                          signal N (as a kill in the middle of the write)
//   RSPEC_NO_TMPFILE       set: opening with O_TMPFILE fails with
//                          EOPNOTSUPP, as on a filesystem without unnamed files
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

bool refused(int flags) { return (flags & O_TMPFILE) == O_TMPFILE && std::getenv("RSPEC_NO_TMPFILE"); }

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

mode_t mode_of(int flags, va_list ap) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

bool signalled = false;

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  if (refused(flags)) return errno = EOPNOTSUPP, -1;
  return real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  if (refused(flags)) return errno = EOPNOTSUPP, -1;
  return real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_of(flags, ap);
  va_end(ap);
  if (refused(flags)) return errno = EOPNOTSUPP, -1;
  return real<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
}

ssize_t write(int fd, const void* buf, size_t n) {
  static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
  const char* sig = std::getenv("RSPEC_MIDWRITE_SIGNAL");
  struct stat st;
  if (sig && !signalled && n > 4096 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    signalled = true;
    const ssize_t half = next(fd, buf, n / 2);
    raise(std::atoi(sig));
    return half;
  }
  return next(fd, buf, n);
}

}  // extern "C"
