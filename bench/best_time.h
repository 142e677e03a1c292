// The timing helper of the ratio benchmarks: seconds per call of a
// function, the best of five rounds, so that a ratio compares two best cases
// measured in the same run.
#pragma once

#include <algorithm>
#include <chrono>

template <class F>
double Time(F f, int reps) {
  using Clock = std::chrono::steady_clock;
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < reps; ++i) f();
    const double s = std::chrono::duration<double>(Clock::now() - start).count() / reps;
    best = std::min(best, s);
  }
  return best;
}
