// The two ways this system adds floats. The plain sum adds left to right
// from +0.0. The compensated sum is CPython's (3.12+) sum() of floats:
// Neumaier's variant of Kahan summation, the running correction added at
// the end only when it is non-zero and finite (so an infinite or overflowed
// sum does not turn into NaN). Every addition is its own rounded double
// operation in exactly this order; the build forbids contraction and
// reassociation. Pure C++: no Python here.
#pragma once

#include <cmath>
#include <span>

namespace tamsel {

class CompensatedSum {
 public:
  void add(double x) {
    const double t = s_ + x;
    // A NaN on either side makes the test false and takes the second branch.
    if (std::fabs(s_) >= std::fabs(x))
      c_ += (s_ - t) + x;
    else
      c_ += (x - t) + s_;
    s_ = t;
  }
  double total() const { return c_ != 0.0 && std::isfinite(c_) ? s_ + c_ : s_; }

 private:
  double s_ = 0.0;
  double c_ = 0.0;
};

inline double compensated_sum(std::span<const double> values) {
  CompensatedSum sum;
  for (const double x : values) sum.add(x);
  return sum.total();
}

inline double plain_sum(std::span<const double> values) {
  double s = 0.0;
  for (const double x : values) s += x;
  return s;
}

}  // namespace tamsel
