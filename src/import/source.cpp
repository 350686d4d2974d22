#include "import/source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "import/limits.h"

namespace import {

namespace {

// Cuts bytes into the file's lines as they come, within the bounds.
class line_cutter {
 public:
  explicit line_cutter(text_file& f) : f_(f) {}

  // Bytes before any Ctrl-Z.
  void add(const char* p, size_t n) {
    while (n > 0) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', n));
      const size_t part = nl ? static_cast<size_t>(nl - p) : n;
      if (line_.size() + part > static_cast<size_t>(kMaxLineBytes))
        f_.refuse(f_.count() + 1, "a line longer than " + std::to_string(kMaxLineBytes) +
                                      " bytes: no record format has one");
      line_.append(p, part);
      if (!nl) return;
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      end_line();
      p += part + 1;
      n -= part + 1;
    }
  }

  // The last line, without LF.
  void finish() {
    if (!line_.empty()) end_line();
  }

 private:
  void end_line() {
    bool in_word = false;
    for (char c : line_) {
      const bool blank = c == ' ' || c == '\t';
      if (!blank && !in_word) ++values_;
      in_word = !blank;
    }
    f_.lines.push_back(std::move(line_));
    line_.clear();
    if (f_.count() > kMaxFileLines || values_ > kMaxFileValues)
      f_.refuse(f_.count(), "more than " + std::to_string(kMaxFileLines) + " lines or values: more than a record of " +
                                std::to_string(kMaxSamples) + " samples in each of three components holds");
  }

  text_file& f_;
  std::string line_;
  long long values_ = 0;
};

}  // namespace

text_file text_file::load(const std::string& name) {
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw refusal(name, 0, std::strerror(errno));
  text_file f;
  f.name = name;
  line_cutter cut(f);
  static char buf[1 << 16];
  try {
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw refusal(name, 0, std::strerror(errno));  // a folder, an I/O error
      if (n == 0) break;
      const char* z = static_cast<const char*>(std::memchr(buf, '\x1a', static_cast<size_t>(n)));
      cut.add(buf, z ? static_cast<size_t>(z - buf) : static_cast<size_t>(n));
      if (z) break;  // the end of the text: the rest is never read
    }
  } catch (...) {
    close(fd);
    throw;
  }
  close(fd);
  cut.finish();
  return f;
}

text_file text_file::from_text(const std::string& name, const std::string& bytes) {
  text_file f;
  f.name = name;
  line_cutter cut(f);
  std::string::size_type end = bytes.find('\x1a');
  cut.add(bytes.data(), end == std::string::npos ? bytes.size() : end);
  cut.finish();
  return f;
}

const std::string& text_file::at(int n) const {
  static const std::string none;
  return n >= 1 && n <= count() ? lines[n - 1] : none;
}

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace import
