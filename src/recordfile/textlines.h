#pragma once
// A text file read in text mode, as its bytes come: CR LF reads as LF, a
// Ctrl-Z byte ends the text, a last line without LF is a line. The record
// reader, rspec-import's readers and rspec-rotd's period file all read
// their text this way.
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace recordfile {

class line_cutter {
 public:
  using line_sink = std::function<void(std::string_view)>;
  // Called with the number of a line that grows past the longest allowed,
  // before it is kept whole; it is to throw.
  using overflow = std::function<void(long long)>;

  explicit line_cutter(line_sink line, std::size_t max_line = std::numeric_limits<std::size_t>::max(),
                       overflow too_long = {});
  // More of the text; nothing after a Ctrl-Z counts.
  void add(std::string_view bytes);
  // The end of the text: a last line without LF.
  void finish();
  bool ended() const { return ended_; }

 private:
  line_sink line_;
  std::size_t max_line_;
  overflow too_long_;
  std::string pending_;
  long long number_ = 0;
  bool ended_ = false;
};

// Hands a file's bytes to `cut` as they are read, up to its end or a
// Ctrl-Z; any file that can be read serves (a FIFO, a device too). Throws a
// refusal naming the file (line 0) when it cannot be opened or read.
void read_file(const std::string& path, line_cutter& cut);

}  // namespace recordfile
