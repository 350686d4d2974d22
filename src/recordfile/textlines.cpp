/*
 * Cuts text into lines as its bytes arrive in chunks of any size: add() keeps a line split across
 * chunks in pending_ and drops one CR before its LF, finish() hands over a last line without LF,
 * and read_file() feeds add() until the file ends or a Ctrl-Z comes.
 */
#include "recordfile/textlines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "recordfile/recordfile.h"

namespace recordfile {

line_cutter::line_cutter(line_sink line, std::size_t max_line, overflow too_long)
    : line_(std::move(line)), max_line_(max_line), too_long_(std::move(too_long)) {}

void line_cutter::add(std::string_view b) {
  if (ended_) return;
  if (std::size_t z = b.find('\x1a'); z != std::string_view::npos) {
    b = b.substr(0, z);
    ended_ = true;
  }
  while (!b.empty()) {
    const std::size_t nl = b.find('\n');
    const std::size_t part = nl == std::string_view::npos ? b.size() : nl;
    // Checked before the bytes are kept; number_ counts the lines already handed over, so the
    // overlong line is number_ + 1.
    if (pending_.size() + part > max_line_ && too_long_) too_long_(number_ + 1);
    if (nl == std::string_view::npos) {
      pending_.append(b);
      return;
    }
    std::string_view line = b.substr(0, nl);
    // The view then lies in pending_, which is cleared once the sink returns: a sink copies what
    // it keeps.
    if (!pending_.empty()) line = pending_.append(line);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number_;
    line_(line);
    pending_.clear();
    b.remove_prefix(nl + 1);
  }
}

void line_cutter::finish() {
  if (pending_.empty()) return;
  ++number_;
  line_(pending_);
  pending_.clear();
}

void read_file(const std::string& path, line_cutter& cut) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw refusal(path, 0, std::strerror(errno));
  static char buf[1 << 16];
  try {
    while (!cut.ended()) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw refusal(path, 0, std::strerror(errno));  // a folder, an I/O error
      if (n == 0) break;
      cut.add(std::string_view(buf, static_cast<std::size_t>(n)));
    }
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
}

}  // namespace recordfile
