#pragma once

#include <string>
#include <string_view>

// Socket-error codes and texts in the Windows Sockets numbering that the error
// messages show. On Windows they are the system's own codes; elsewhere
// the functions at the end map the system's errors onto them.

// Codes the network layer raises by name.
inline constexpr int kWsaEintr = 10004;
inline constexpr int kWsaEinval = 10022;
inline constexpr int kWsaEwouldblock = 10035;
inline constexpr int kWsaEsocktnosupport = 10044;
inline constexpr int kWsaEopnotsupp = 10045;
inline constexpr int kWsaEafnosupport = 10047;
inline constexpr int kWsaEnobufs = 10055;
inline constexpr int kWsaEnotconn = 10057;
inline constexpr int kWsaEshutdown = 10058;
inline constexpr int kWsaEconnaborted = 10053;
inline constexpr int kWsaEtimedout = 10060;
inline constexpr int kWsaTypeNotFound = 10109;
inline constexpr int kWsaHostNotFound = 11001;
inline constexpr int kWsaTryAgain = 11002;
inline constexpr int kWsaNoRecovery = 11003;

// The text of a code, byte for byte ("Operation would block. " ends with a blank);
// empty for a code the table lacks.
std::string_view SocketErrorText(int code);

// "Socket Error # <code>" CR LF <text>. For a code without text the message ends
// with the CR LF.
std::string SocketErrorMessage(int code);

#ifndef _WIN32
// The mapping of the POSIX system's errors onto the codes above.

// The code for an errno value that socket, connect, send, recv or poll set. The
// Berkeley errors map to their Windows Sockets counterparts (ECONNREFUSED -> 10061,
// EPIPE -> 10058, ENOMEM -> 10055, ...). An errno without counterpart is reported
// as its own number, which lies far below the socket range and so has no text:
// the user still sees which system error it was.
int SocketErrorFromErrno(int err);

// The code for a getaddrinfo result other than 0, with sysErrno the errno the call
// left: a name without an address is 11001 (host not found), a temporary resolver
// failure 11002, a permanent one 11003, EAI_MEMORY 10055, EAI_SYSTEM the code of
// sysErrno. Errors about the request itself map to the matching socket code
// (EAI_FAMILY 10047, EAI_SOCKTYPE 10044, EAI_BADFLAGS 10022, EAI_SERVICE 10109,
// EAI_INTR 10004); any other result is 11003.
int SocketErrorFromGai(int gaiResult, int sysErrno);
#else
// Windows' getaddrinfo answers with the code itself (11001, 11002, ...).
inline int SocketErrorFromGai(int gaiResult, int) { return gaiResult; }
#endif
