#pragma once
// Numbers and lists as rspec-rotd's options write them.
#include <string>
#include <vector>

namespace rotd {

// A number by the record file's rule (recordfile::read_number), and
// finite: false also when the value overflows a double.
bool parse_number(const std::string& text, double& value);

// The comma-separated items of a list ("0.02,0.05"); an empty item stays.
std::vector<std::string> split_list(const std::string& text);

// The text without blanks and tabs at either end.
std::string trimmed(const std::string& text);

}  // namespace rotd
