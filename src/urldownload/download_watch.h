#pragma once

// The bounds of one download that the program watches from outside the service, as
// it does on Windows, where the service runs in a child process that the program
// ends: pure logic, fed with what the program reads of the child.

#include <chrono>
#include <cstdint>

#include "urldownload/url_download.h"

namespace urldownload {

// Whether the process's memory, measured as `now` bytes, has grown more than
// `limit` bytes past `atStart`, its size when the download started. A figure of 0
// is one that could not be read: it never ends a download.
constexpr bool MemoryGrewPastLimit(unsigned long long atStart, unsigned long long now,
                                   unsigned long long limit) {
  return atStart != 0 && now > atStart && now - atStart > limit;
}

// The body's bytes received so far, from those known before and the service's new
// count of them, which has 32 bits and wraps at 4 GiB. The count only grows within
// one reply and is reported at least every few MiB: a count far below the last one
// (by more than half its range) has wrapped; a count a little below it belongs to a
// new reply (after a redirect), counted from that reply's start.
constexpr std::uint64_t ReceivedBytes(std::uint64_t known, std::uint32_t count) {
  constexpr std::uint64_t kRange = 1ull << 32;
  const std::uint64_t wraps = known & ~(kRange - 1);
  const auto last = static_cast<std::uint32_t>(known);
  if (count < last && last - count > kRange / 2) return wraps + kRange + count;
  return wraps + count;
}

class DownloadWatch {
 public:
  using Clock = std::chrono::steady_clock;
  // How long the child may take from its start to start the service and report it.
  static constexpr std::chrono::seconds kStartAllowance{10};
  // What the program may take past the deadline to end the child and clean up after
  // it, so that the answer comes by the deadline plus this; clean-up that does not
  // fit is left for the next run. Of it, ending the child may take kEndAllowance.
  static constexpr std::chrono::seconds kAnswerMargin{5};
  static constexpr std::chrono::seconds kEndAllowance{3};

  // A download that began at start, the press: every bound counts from there, the
  // child's start included.
  DownloadWatch(const Limits& limits, Clock::time_point start);

  // When the download ends at the latest: limits.transferTimeoutMs after the start.
  Clock::time_point Deadline() const { return deadline_; }

  // The child was started at now (later than the press where the download waited
  // for another's): its start allowance counts from here.
  void ChildStarted(Clock::time_point now) { childStart_ = now; }

  // The child reported a step of the service at now, when its private memory was
  // memory bytes; requestSent when the step is the request going out. The memory
  // bound counts from the request (what the service took before is no part of the
  // reply), or from the first report while no request has been reported.
  void Reported(Clock::time_point now, bool requestSent, unsigned long long memory);
  // The files the service writes hold bytes at now: a change is progress too, as
  // the service may write on for long without reporting.
  void Written(Clock::time_point now, unsigned long long bytes);
  // The status that ends the download at now, with the child's private memory at
  // memory bytes (0 when it could not be read), or kOk while it may go on: the memory
  // bound (kOutOfMemory), then the deadline, a child that has not reported within
  // kStartAllowance of its start, or no progress for limits.noProgressMs (all
  // kConnectionTimeout).
  long Verdict(Clock::time_point now, unsigned long long memory) const;

 private:
  const Clock::time_point deadline_;
  Clock::time_point childStart_;
  const Clock::duration noProgressLimit_;
  const unsigned long long memoryLimit_;
  bool reported_ = false;
  bool requestSent_ = false;
  unsigned long long memoryAtStart_ = 0;
  unsigned long long written_ = 0;
  Clock::time_point lastProgress_;
};

}  // namespace urldownload
