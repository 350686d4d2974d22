#pragma once
// The period lists rspec-rotd computes at.
#include <stdexcept>
#include <string>
#include <vector>

namespace rotd {

// "nga": 0 and the 111 periods of the public NGA-West2 tables (0 left out
// when `with_zero` is false); "table": the spectrum program's 300 periods,
// 0.05 s to 15 s; "log:T1,T2,N": N periods spaced evenly in log from T1 to
// T2; "@FILE": one period a line; otherwise a list "0.1,0.2,0.5". Throws
// std::invalid_argument with the reason, or period_file_error for a FILE
// that cannot be read or holds what is not a period ("FILE:LINE: ...").
// Periods are finite and not negative.
std::vector<double> period_list(const std::string& choice, bool with_zero);

struct period_file_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace rotd
