// Timing of the ratio benchmarks: a call and its baseline are measured in
// the same run, each as the best of a few rounds.
#pragma once

#include <algorithm>
#include <chrono>

namespace bench {

// Seconds per call of f, the best of five rounds of reps calls.
template <class F>
double BestTime(F f, int reps) {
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

}  // namespace bench
