#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

// The bytes a connection has received and not yet handed on. Receives go straight
// into its room; it grows only when a piece must fit after bytes still waiting (a
// line being assembled), and never clears memory it is about to receive into.
class ReceiveBuffer {
 public:
  // The bytes waiting to be taken.
  std::string_view Buffered() const noexcept { return {data_.get() + start_, end_ - start_}; }
  // Marks the next n waiting bytes as taken (n at most Buffered().size()).
  void Skip(std::size_t n) noexcept;
  // Hands out the next n waiting bytes and marks them as taken. The view stays valid
  // until the next Room or Clear.
  std::string_view Take(std::size_t n) noexcept;

  // Room for at least n bytes directly after the waiting ones: moves these to the
  // front, or into a larger block, when the room behind them is too small. The
  // capacity never exceeds the waiting bytes plus n, unless it already did.
  char* Room(std::size_t n);
  // Counts n bytes written into the room as received.
  void Received(std::size_t n) noexcept { end_ += n; }

  // Size of the block held.
  std::size_t Capacity() const noexcept { return capacity_; }

  // Drops the waiting bytes and the memory.
  void Clear() noexcept;

 private:
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t start_ = 0;  // first waiting byte
  std::size_t end_ = 0;    // one past the last
};
