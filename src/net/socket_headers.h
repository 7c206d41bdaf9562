#pragma once

// The system's socket declarations: Windows Sockets 2 there, the POSIX headers here.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif
