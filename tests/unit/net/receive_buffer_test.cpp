// The receive buffer: bytes survive every move, and its memory stays bounded by what
// waits plus one piece.

#include "net/receive_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Writes text into the room for it, as a receive would.
void Receive(ReceiveBuffer& buffer, const std::string& text, std::size_t room) {
  ASSERT_LE(text.size(), room);
  std::memcpy(buffer.Room(room), text.data(), text.size());
  buffer.Received(text.size());
}

}  // namespace

TEST(ReceiveBuffer, WaitingBytesSurviveMovesAndGrowth) {
  ReceiveBuffer buffer;
  Receive(buffer, "0123456789", 16);
  EXPECT_EQ(buffer.Take(4), "0123");
  // 6 waiting, room behind them 6: moved to the front to make room for 10.
  Receive(buffer, "abcdefghij", 10);
  EXPECT_EQ(buffer.Buffered(), "456789abcdefghij");
  // 16 waiting in a block of 16: a larger block for 8 more.
  Receive(buffer, "ABCDEFGH", 8);
  EXPECT_EQ(buffer.Buffered(), "456789abcdefghijABCDEFGH");
  buffer.Skip(buffer.Buffered().size());
  EXPECT_TRUE(buffer.Buffered().empty());
  buffer.Clear();
  Receive(buffer, "again", 8);
  EXPECT_EQ(buffer.Take(5), "again");
}

TEST(ReceiveBuffer, HoldsAtMostOnePiecePlusWhatWaits) {
  // Pieces received whole; all but a partial line of up to kLine bytes taken each
  // time, as when a line straddles two receives.
  constexpr std::size_t kPiece = 64 * 1024;
  constexpr std::size_t kLine = 300;
  ReceiveBuffer buffer;
  std::string sent;
  std::string taken;
  for (std::size_t i = 0; i < 200; ++i) {
    const std::string piece(kPiece, static_cast<char>('a' + i % 26));
    Receive(buffer, piece, kPiece);
    sent += piece;
    const std::size_t left = (i * 37) % (kLine + 1);
    taken += buffer.Take(buffer.Buffered().size() - left);
    ASSERT_LE(buffer.Capacity(), kPiece + kLine) << i;
  }
  taken += buffer.Buffered();
  EXPECT_EQ(taken, sent);
}
