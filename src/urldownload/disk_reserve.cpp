/*
 * Computes the reserve and tracks a writer's allowance between looks at the volume. Renew or
 * RenewUnread sets the allowance and clears the spending. Spend counts against it, and Covers
 * decides from both and the look's age.
 */
#include "urldownload/disk_reserve.h"

#include <limits>

namespace urldownload {

std::uint64_t ReservedSpace(std::uint64_t volumeBytes) {
  constexpr std::uint64_t kMostReserved = 1ull << 30;
  const std::uint64_t tenth = volumeBytes / 10;
  return tenth < kMostReserved ? tenth : kMostReserved;
}

bool FitsAboveReserve(std::uint64_t available, std::uint64_t total, std::uint64_t writeBytes) {
  const std::uint64_t reserve = ReservedSpace(total);
  // The first test keeps the unsigned subtraction from wrapping.
  return available >= reserve && available - reserve >= writeBytes;
}

bool SpaceBudget::Covers(std::uint64_t size, Clock::time_point now) const {
  // spent_ excludes this write, so one larger than kSpaceCheckBytes can still be covered.
  return looked_ && spent_ < kSpaceCheckBytes && now - lookedAt_ < kSpaceCheckInterval &&
         size <= aboveReserve_ - spent_;
}

void SpaceBudget::Renew(std::uint64_t available, std::uint64_t total, Clock::time_point now) {
  const std::uint64_t reserve = ReservedSpace(total);
  looked_ = true;
  lookedAt_ = now;
  aboveReserve_ = available > reserve ? available - reserve : 0;
  spent_ = 0;
}

void SpaceBudget::RenewUnread(Clock::time_point now) {
  looked_ = true;
  lookedAt_ = now;
  aboveReserve_ = std::numeric_limits<std::uint64_t>::max();
  spent_ = 0;
}

void SpaceBudget::Spend(std::uint64_t size) {
  // Capped at aboveReserve_, so the subtraction here and in Covers cannot wrap.
  spent_ = size < aboveReserve_ - spent_ ? spent_ + size : aboveReserve_;
}

}  // namespace urldownload
