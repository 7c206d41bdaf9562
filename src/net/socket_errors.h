#pragma once

#include <string>
#include <string_view>

// Socket-error codes and texts in the Windows Sockets numbering that the error
// messages show. On Windows they are the system's own codes; elsewhere
// socket_errors_posix.h maps the system's errors onto them.

// Codes the network layer raises by name.
inline constexpr int kWsaEintr = 10004;
inline constexpr int kWsaEwouldblock = 10035;
inline constexpr int kWsaEopnotsupp = 10045;
inline constexpr int kWsaEnobufs = 10055;
inline constexpr int kWsaEnotconn = 10057;
inline constexpr int kWsaEshutdown = 10058;
inline constexpr int kWsaEconnaborted = 10053;
inline constexpr int kWsaEtimedout = 10060;
inline constexpr int kWsaHostNotFound = 11001;
inline constexpr int kWsaTryAgain = 11002;
inline constexpr int kWsaNoRecovery = 11003;

// The text of a code, byte for byte ("Operation would block. " ends with a blank);
// empty for a code the table lacks.
std::string_view SocketErrorText(int code);

// "Socket Error # <code>" CR LF <text>. For a code without text the message ends
// with the CR LF.
std::string SocketErrorMessage(int code);
