#pragma once

// The mapping of the POSIX system's errors onto the Windows Sockets codes of
// socket_errors.h.

// The code for an errno value that socket, connect, send, recv or poll set. The
// Berkeley errors map to their Windows Sockets counterparts (ECONNREFUSED -> 10061,
// EPIPE -> 10058, ENOMEM -> 10055, ...). An errno without counterpart is reported
// as its own number, which lies far below the socket range and so has no text:
// the user still sees which system error it was.
int SocketErrorFromErrno(int err);

// The code for a getaddrinfo result other than 0: a name without an address is
// 11001 (host not found), a temporary resolver failure 11002, a permanent one 11003,
// EAI_MEMORY 10055, EAI_SYSTEM the code of sysErrno. Errors about the request
// itself map to the matching socket code (EAI_FAMILY 10047, EAI_SOCKTYPE 10044,
// EAI_BADFLAGS 10022, EAI_SERVICE 10109, EAI_INTR 10004); any other result is 11003.
int SocketErrorFromGai(int gaiResult, int sysErrno);
