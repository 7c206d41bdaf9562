/*
 * Turns the child's reports, the file sizes and its memory figures into one status: Reported and
 * Written move the time of the last progress, Verdict only reads it, so a caller feeds in what it
 * has seen before asking.
 */
#include "urldownload/download_watch.h"

namespace urldownload {

DownloadWatch::DownloadWatch(const Limits& limits, Clock::time_point start)
    : deadline_(start + std::chrono::milliseconds(limits.transferTimeoutMs)),
      childStart_(start),
      noProgressLimit_(std::chrono::milliseconds(limits.noProgressMs)),
      memoryLimit_(limits.memoryGrowthBytes),
      lastProgress_(start) {}

void DownloadWatch::Reported(Clock::time_point now, bool requestSent, unsigned long long memory) {
  // Must run before the flags below change: the base is set at the first report, again at the
  // first request, then stays.
  if (!requestSent_ && (requestSent || !reported_)) memoryAtStart_ = memory;
  requestSent_ = requestSent_ || requestSent;
  reported_ = true;
  lastProgress_ = now;
}

void DownloadWatch::Written(Clock::time_point now, unsigned long long bytes) {
  if (bytes == written_) return;
  written_ = bytes;
  lastProgress_ = now;
}

long DownloadWatch::Verdict(Clock::time_point now, unsigned long long memory) const {
  if (MemoryGrewPastLimit(memoryAtStart_, memory, memoryLimit_)) return kOutOfMemory;
  if (now >= deadline_) return kConnectionTimeout;
  // Until the first report only the start allowance applies here, even if the files grow.
  if (!reported_) return now - childStart_ > kStartAllowance ? kConnectionTimeout : kOk;
  if (now - lastProgress_ > noProgressLimit_) return kConnectionTimeout;
  return kOk;
}

}  // namespace urldownload
