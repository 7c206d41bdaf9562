// The mapping of the POSIX system's errors onto the socket-error codes.

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>
#include <utility>

#include "net/socket_errors.h"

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
  struct Case {
    const char* name;
    int result;
    int sysErrno;
    int code;
  } const cases[] = {
      {"EAI_NONAME", EAI_NONAME, 0, 11001},
      {"EAI_NODATA", EAI_NODATA, 0, 11001},
      {"EAI_ADDRFAMILY", EAI_ADDRFAMILY, 0, 11001},
      {"EAI_AGAIN", EAI_AGAIN, 0, 11002},
      {"EAI_FAIL", EAI_FAIL, 0, 11003},
      {"EAI_MEMORY", EAI_MEMORY, 0, 10055},
      {"EAI_SYSTEM with ECONNREFUSED", EAI_SYSTEM, ECONNREFUSED, 10061},
      {"EAI_SYSTEM without errno", EAI_SYSTEM, 0, 11003},
      {"EAI_FAMILY", EAI_FAMILY, 0, 10047},
      {"EAI_OVERFLOW", EAI_OVERFLOW, 0, 11003},
  };
  for (const Case& c : cases) EXPECT_EQ(SocketErrorFromGai(c.result, c.sysErrno), c.code) << c.name;
}
