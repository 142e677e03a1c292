// Ratio benchmarks with a floor or a ceiling: the ratio is measured several
// times in one run and judged by its median, printed with its spread, and a
// missed bound makes the program exit non-zero (bench_main.cpp). With
// ZELT_BENCH_SHORT set (the test suite's one pass) a ratio is measured once
// and printed, and no bound is judged: a loaded or sanitized build says
// nothing about speed.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

inline bool ShortPass() {
  const char* v = std::getenv("ZELT_BENCH_SHORT");
  return v != nullptr && *v != '\0' && *v != '0';
}

// Repetitions of a judged ratio: at least five, one in a short pass.
inline int Repetitions() { return ShortPass() ? 1 : 5; }

inline bool& FailedFlag() {
  static bool failed = false;
  return failed;
}
// Whether a bound was missed in this run.
inline bool Failed() { return FailedFlag(); }

struct Spread {
  double median = 0, low = 0, high = 0;
  int runs = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  s.low = values.front();
  s.high = values.back();
  s.runs = static_cast<int>(n);
  return s;
}

// The spread of once(), called Repetitions() times; once() gives one ratio
// or a negative number when the measure failed (which ends the series).
template <class F>
Spread MedianOf(F once) {
  std::vector<double> values;
  for (int i = 0; i < Repetitions(); ++i) {
    const double v = once();
    if (!(v >= 0)) return Spread{};
    values.push_back(v);
  }
  return SpreadOf(std::move(values));
}

enum class Bound { AtLeast, AtMost };

// Prints the ratio with its spread and judges the median against the bound;
// false (and the run marked failed, the benchmark in error) when it misses.
inline bool CheckRatio(benchmark::State& state, const char* name, const Spread& s, Bound bound, double limit) {
  state.counters["ratio"] = s.median;
  state.counters["ratio_low"] = s.low;
  state.counters["ratio_high"] = s.high;
  const bool atLeast = bound == Bound::AtLeast;
  std::printf("%s: ratio %.3f median of %d (low %.3f, high %.3f; %s %.2f)%s\n", name, s.median, s.runs, s.low,
              s.high, atLeast ? "at least" : "at most", limit, ShortPass() ? " [short pass, not judged]" : "");
  std::fflush(stdout);
  if (s.runs == 0) {
    FailedFlag() = true;
    state.SkipWithError("the ratio could not be measured");
    return false;
  }
  if (ShortPass()) return true;
  const bool held = atLeast ? s.median >= limit : s.median <= limit;
  if (!held) {
    FailedFlag() = true;
    state.SkipWithError(atLeast ? "below the required ratio" : "above the allowed ratio");
  }
  return held;
}

// The lowest repetition against a floor every run must hold.
inline bool CheckLowest(benchmark::State& state, const char* name, const Spread& s, double floor) {
  std::printf("%s: lowest run %.3f (every run at least %.2f)\n", name, s.low, floor);
  std::fflush(stdout);
  if (ShortPass() || s.low >= floor) return true;
  FailedFlag() = true;
  state.SkipWithError("a run fell below the required ratio");
  return false;
}

// A failure that is not a ratio (no host, a print that failed): the run fails.
inline void Fail(benchmark::State& state, const char* why) {
  FailedFlag() = true;
  state.SkipWithError(why);
}

}  // namespace bench
