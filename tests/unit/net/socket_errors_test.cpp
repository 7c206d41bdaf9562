// Socket-error codes, texts and messages, and the mapping of system errors onto them.

#include "net/socket_errors.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>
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

TEST(SocketErrorMapping, ErrnoToSocketCodes) {
  const std::pair<int, int> cases[] = {
      {ECONNREFUSED, 10061},
      {ETIMEDOUT, 10060},
      {ECONNRESET, 10054},
      {ECONNABORTED, 10053},
      {EHOSTUNREACH, 10065},
      {ENETDOWN, 10050},
      {ENETUNREACH, 10051},
      {EPIPE, 10058},
      {ESHUTDOWN, 10058},
      {EINTR, 10004},
      {EACCES, 10013},
      {EPERM, 10013},
      {EAGAIN, 10035},
      {EINPROGRESS, 10036},
      {EADDRINUSE, 10048},
      {ENOTCONN, 10057},
      {ENOTEMPTY, 10066},
      {ENOMEM, 10055},
      {EMFILE, 10024},
      {ENOTSOCK, 10038},
      {EIO, EIO},  // no counterpart: the system's own number
  };
  for (auto [err, code] : cases) EXPECT_EQ(SocketErrorFromErrno(err), code) << err;
}

TEST(SocketErrorMapping, ResolverResultsToSocketCodes) {
  EXPECT_EQ(SocketErrorFromGai(EAI_NONAME, 0), 11001);
  EXPECT_EQ(SocketErrorFromGai(EAI_NODATA, 0), 11001);
  EXPECT_EQ(SocketErrorFromGai(EAI_ADDRFAMILY, 0), 11001);
  EXPECT_EQ(SocketErrorFromGai(EAI_AGAIN, 0), 11002);
  EXPECT_EQ(SocketErrorFromGai(EAI_FAIL, 0), 11003);
  EXPECT_EQ(SocketErrorFromGai(EAI_MEMORY, 0), 10055);
  EXPECT_EQ(SocketErrorFromGai(EAI_SYSTEM, ECONNREFUSED), 10061);
  EXPECT_EQ(SocketErrorFromGai(EAI_SYSTEM, 0), 11003);
  EXPECT_EQ(SocketErrorFromGai(EAI_FAMILY, 0), 10047);
  EXPECT_EQ(SocketErrorFromGai(EAI_OVERFLOW, 0), 11003);
}
