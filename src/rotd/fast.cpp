#include "rotd/internal.h"

namespace rotd::detail {

// Provisional: the plain routine until the vector one lands.
void fast_jobs(const fine_record& rec, series s, const std::vector<job>& jobs, counters* count) {
  plain_jobs(rec, s, jobs);
  if (count)
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      count->samples += (long long)rec.a[0].size();
      count->reached_angles += (long long)rec.a[0].size();
    }
}

}  // namespace rotd::detail
