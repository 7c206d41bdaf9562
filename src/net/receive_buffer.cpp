#include "net/receive_buffer.h"

#include <cstring>

void ReceiveBuffer::Skip(std::size_t n) noexcept {
  start_ += n;
  if (start_ == end_) start_ = end_ = 0;  // emptied: the next receive starts at the front
}

std::string_view ReceiveBuffer::Take(std::size_t n) noexcept {
  const std::string_view taken(data_.get() + start_, n);
  Skip(n);
  return taken;
}

char* ReceiveBuffer::Room(std::size_t n) {
  const std::size_t waiting = end_ - start_;
  if (capacity_ - end_ < n) {
    if (capacity_ - waiting >= n) {
      std::memmove(data_.get(), data_.get() + start_, waiting);
    } else {
      // new char[] leaves the block uninitialised: nothing is cleared only to be
      // overwritten by the receive.
      std::unique_ptr<char[]> larger(new char[waiting + n]);
      if (waiting > 0) std::memcpy(larger.get(), data_.get() + start_, waiting);
      data_ = std::move(larger);
      capacity_ = waiting + n;
    }
    start_ = 0;
    end_ = waiting;
  }
  return data_.get() + end_;
}

void ReceiveBuffer::Clear() noexcept {
  data_.reset();
  capacity_ = start_ = end_ = 0;
}
