#pragma once

#include <cstdint>
#include <string>

// The system's socket declarations: Windows Sockets 2 there, the POSIX headers here.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

// Resolves host anew, IPv4 only, and gives its first address with port set.
// Raises EIdSocketError with the look-up's code (kWsaHostNotFound when the
// system gives no address).
sockaddr_in LookUpIPv4(const std::string& host, std::uint16_t port);
