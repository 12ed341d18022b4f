// Wall-clock timing for the benchmarks: a monotonic clock, and the median of
// repeated runs (the median shrugs off the odd run disturbed by the machine).
#pragma once

#include <functional>

// Seconds on the monotonic clock.
double Now();
// Runs `work` `runs` times; the median of its wall times in seconds.
double MedianSeconds(int runs, const std::function<void()>& work);
