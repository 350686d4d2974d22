/*
 * Turns a file or a string into a text_file by feeding its bytes to recordfile's line cutter.
 * bounded_lines stores each line as it arrives, counts lines and blank-separated words over the
 * whole file, and refuses once either count passes its bound or a line is too long. at() then
 * serves 1-based lines.
 */
#include "import/source.h"

#include "import/limits.h"
#include "recordfile/textlines.h"

namespace import {

namespace {

// Bounds the lines and values of a file as its lines come.
struct bounded_lines {
  text_file& f;
  long long values = 0;

  void take(std::string_view line) {
    // in_word starts false on each line, so a word never continues across lines. values keeps
    // counting across the whole file.
    bool in_word = false;
    for (char c : line) {
      const bool blank = c == ' ' || c == '\t';
      if (!blank && !in_word) ++values;
      in_word = !blank;
    }
    f.lines.emplace_back(line);
    // The bound is checked after the line is stored, so the refusal names the line that crossed
    // it.
    if (f.count() > kMaxFileLines || values > kMaxFileValues)
      f.refuse(f.count(), "more than " + std::to_string(kMaxFileLines) + " lines or values: more than a record of " +
                              std::to_string(kMaxSamples) + " samples in each of three components holds");
  }

  recordfile::line_cutter cutter() {
    return recordfile::line_cutter(
        [this](std::string_view line) { take(line); }, static_cast<size_t>(kMaxLineBytes),
        [this](long long number) {
          f.refuse(static_cast<int>(number), "a line longer than " + std::to_string(kMaxLineBytes) +
                                                 " bytes: no record format has one");
        });
  }
};

}  // namespace

text_file text_file::load(const std::string& name) {
  text_file f;
  f.name = name;
  bounded_lines lines{f};
  // The cutter's callbacks capture this bounded_lines, which is declared before cut and so
  // outlives it.
  recordfile::line_cutter cut = lines.cutter();
  recordfile::read_file(name, cut);
  cut.finish();
  return f;
}

text_file text_file::from_text(const std::string& name, const std::string& bytes) {
  text_file f;
  f.name = name;
  bounded_lines lines{f};
  recordfile::line_cutter cut = lines.cutter();
  cut.add(bytes);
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
