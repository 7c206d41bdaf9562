#pragma once

#include <chrono>
#include <cstdint>

// The free space a download leaves on the volume it writes to, and how often a
// writer looks at that space, apart from how the volume is read.
namespace urldownload {

// The free space a download always leaves on a volume it writes to: min(1 GiB, 10 %
// of the volume). A download stops before it would take the free space below it.
std::uint64_t ReservedSpace(std::uint64_t volumeBytes);

// Whether a volume with available bytes free out of total may take writeBytes more
// without falling below its reserve.
bool FitsAboveReserve(std::uint64_t available, std::uint64_t total, std::uint64_t writeBytes);

// A writer looks at its volume again once this much has been written since its last
// look, or once this long has passed since it, whichever comes first.
inline constexpr std::uint64_t kSpaceCheckBytes = 4ull << 20;
inline constexpr std::chrono::milliseconds kSpaceCheckInterval{200};

// What a writer may write on its last look at the volume. Each write asks Covers
// first; when the last look does not cover it, the writer looks again (Renew) and
// asks once more: a write that a fresh look does not cover would take the volume
// below its reserve, and the writer stops instead. Between two looks the writer
// never writes more than the space above the reserve that the first one found, so
// its own writes never take the volume below the reserve; others' writes count
// from the next look on.
class SpaceBudget {
 public:
  using Clock = std::chrono::steady_clock;

  // Whether the last look covers writing size more bytes at now.
  bool Covers(std::uint64_t size, Clock::time_point now) const;
  // A look at now that found available bytes free out of total.
  void Renew(std::uint64_t available, std::uint64_t total, Clock::time_point now);
  // A look at now that could not read the volume: the writes go on, and a full
  // volume ends them with the system's own error.
  void RenewUnread(Clock::time_point now);
  // Counts size bytes written since the last look.
  void Spend(std::uint64_t size);

 private:
  bool looked_ = false;
  Clock::time_point lookedAt_{};
  std::uint64_t aboveReserve_ = 0;  // at the last look
  std::uint64_t spent_ = 0;         // since the last look
};

}  // namespace urldownload
