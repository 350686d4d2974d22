#pragma once
// Ground-motion measures of a record: peak ground acceleration, velocity and
// displacement, Arias intensity, significant durations and the cumulative
// absolute velocity, per component and, for the peaks, over the horizontal
// directions.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace rotd {

struct component_measures {
  double pga = 0, pgv = 0, pgd = 0;
  std::optional<double> arias;          // m/s; none when the record's unit is not known
  std::optional<double> d5_75, d5_95;   // s; none when the record never moves
  double cav = 0;
};

struct record_measures {
  std::array<component_measures, 3> component;  // h1, h2, v
  // pga, pgv, pgd over the 180 horizontal directions: the median and the largest.
  std::array<double, 3> rotd50{}, rotd100{};
};

// `a`: the three components at step dt, in a unit whose size in m/s² is
// `ms2_per_unit` (0 when not known).
record_measures measure(const std::array<std::vector<double>, 3>& a, double dt, double ms2_per_unit);

}  // namespace rotd
