#pragma once

#include <chrono>
#include <climits>

// The whole milliseconds from now until end, as a system wait takes them (poll,
// WaitForSingleObject, libcurl's time-out): 0 once end has come, at most INT_MAX.
// Rounded up, so that a wait of that many never ends before end: rounded down, a wait
// would wake up to a millisecond early, find end not yet come, and go round again with
// a wait of 0 ms, spinning until it came.
inline int MillisecondsUntil(
    std::chrono::steady_clock::time_point end,
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now()) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
  if (left <= 0) return 0;
  return left < INT_MAX ? static_cast<int>(left) : INT_MAX;
}
