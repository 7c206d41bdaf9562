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

// The published table of socket-error texts, row by row as the desk reads them
// (10035 keeps its trailing blank, 10066 has no full stop); every other code has
// no text.
struct TableRow {
  int code;
  const char* text;
};
constexpr TableRow kPublishedTexts[] = {
    {10004, "Interrupted system call."},
    {10009, "Bad file number."},
    {10013, "Access denied."},
    {10014, "Bad address."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Operation would block. "},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on non-socket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported on socket."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Cannot assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable."},
    {10052, "Net dropped connection or reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Cannot send or receive after socket is closed."},
    {10059, "Too many references, cannot splice."},
    {10060, "Connection timed out."},
    {10061, "Connection refused."},
    {10062, "Too many levels of symbolic links."},
    {10063, "File name too long."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10066, "Directory not empty"},
    {11001, "Host not found."},
};

TEST(SocketErrorText, IsThePublishedTableExactly) {
  for (const TableRow& row : kPublishedTexts) {
    EXPECT_EQ(SocketErrorText(row.code), row.text) << row.code;
  }
  for (int code = 9990; code <= 11010; ++code) {
    bool inTable = false;
    for (const TableRow& row : kPublishedTexts) inTable = inTable || row.code == code;
    if (!inTable) {
      EXPECT_EQ(SocketErrorText(code), "") << code;
    }
  }
}
