// Timing; see stopwatch.h.
#include "bench/stopwatch.h"

#include <time.h>

#include <algorithm>
#include <vector>

// Elapsed time comes from subtracting two monotonic readings, so a single value means nothing
// alone.
double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

double MedianSeconds(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    double start = Now();
    work();
    times.push_back(Now() - start);
  }
  std::sort(times.begin(), times.end());
  // `runs` must be positive; four runs give index 2, the slower middle.
  return times[times.size() / 2];
}
