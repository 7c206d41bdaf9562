// Socket-error codes, texts and messages.

#include "net/socket_errors.h"

#include <gtest/gtest.h>

#include <string>

#include "net/errors.h"

TEST(SocketErrorMessage, TwoLinesWithTheCodeAndItsText) {
  struct Case {
    int code;
    const char* message;
  };
  const Case cases[] = {
      {10061, "Socket Error # 10061\r\nConnection refused."},
      {10054, "Socket Error # 10054\r\nConnection reset by peer."},
      {10060, "Socket Error # 10060\r\nConnection timed out."},
      {11001, "Socket Error # 11001\r\nHost not found."},
      {10035, "Socket Error # 10035\r\nOperation would block. "},  // trailing blank kept
      {10066, "Socket Error # 10066\r\nDirectory not empty"},      // no full stop
      {10058, "Socket Error # 10058\r\nCannot send or receive after socket is closed."},
      {10047, "Socket Error # 10047\r\nAddress family not supported by protocol family."},
      // Codes without text: the message ends with the line break.
      {11002, "Socket Error # 11002\r\n"},
      {10067, "Socket Error # 10067\r\n"},
      {5, "Socket Error # 5\r\n"},
      {-1, "Socket Error # -1\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SocketErrorMessage(c.code), c.message) << c.code;
    EIdSocketError e(c.code);
    EXPECT_EQ(e.Message(), c.message);
    EXPECT_EQ(e.LastError(), c.code);
    EXPECT_STREQ(e.ClassName(), "EIdSocketError");
  }
}

TEST(SocketErrorText, CoversExactlyTheTableCodes) {
  auto inTable = [](int code) {
    return code == 10004 || code == 10009 || code == 10013 || code == 10014 || code == 10022 ||
           code == 10024 || (code >= 10035 && code <= 10066) || code == 11001;
  };
  for (int code = 9990; code <= 11010; ++code) {
    std::string_view text = SocketErrorText(code);
    EXPECT_EQ(!text.empty(), inTable(code)) << code;
    if (!text.empty() && code != 10066 && code != 10035) {
      EXPECT_EQ(text.back(), '.') << code;
    }
  }
}
