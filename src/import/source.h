#pragma once
// An input file as its lines, and the refusal that names a line of it.
#include <deque>
#include <string>

#include "recordfile/recordfile.h"

namespace import {

// One problem with the input, reported as "FILE:LINE: text" (LINE 0 when no
// line is to blame). Thrown by the readers; the file's reading stops there.
// The record file's refusal: reading any text file may end in one.
using refusal = recordfile::refusal;

// A file read in text mode (recordfile/textlines.h). Line n of the file is lines[n - 1].
// Bounded as it is read (limits.h): a line too long, or more lines or values
// than the largest record holds, is refused at that line, so that an
// endless input ends.
struct text_file {
  std::string name;
  std::deque<std::string> lines;  // no reallocation of them all as they come

  // Reads any file as a stream (a FIFO, a device too). Throws a refusal
  // naming the file (line 0) when it cannot be read.
  static text_file load(const std::string& name);
  static text_file from_text(const std::string& name, const std::string& bytes);

  [[noreturn]] void refuse(int line, const std::string& what) const {
    throw refusal(name, line, what);
  }
  int count() const { return static_cast<int>(lines.size()); }
  // Line n (1-based), or an empty text past the end.
  const std::string& at(int n) const;
};

// The text with blanks (space, tab) cut from both ends.
std::string trim(const std::string& s);
// Upper-case copy (ASCII).
std::string upper(std::string s);

}  // namespace import
