#pragma once

// The watchdog's memory rule for one download, apart from how memory is read.

namespace urldownload {

// Whether the process's memory, measured as `now` bytes, has grown more than
// `limit` bytes past `atStart`, its size when the download started. A figure of 0
// is one that could not be read: it never ends a download.
constexpr bool MemoryGrewPastLimit(unsigned long long atStart, unsigned long long now,
                                   unsigned long long limit) {
  return atStart != 0 && now > atStart && now - atStart > limit;
}

}  // namespace urldownload
