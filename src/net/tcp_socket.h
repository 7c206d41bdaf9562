#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The few system socket calls the TCP client makes, one implementation per
// platform. Every code is in the Windows Sockets numbering of socket_errors.h;
// buffering, line reading and the bounds of each wait stay in the TCP client,
// shared by both.
namespace net {

// A connected socket; kNone when there is none.
using Handle = std::intptr_t;
inline constexpr Handle kNone = -1;

// Resolves host anew (IPv4 only) and connects a new socket to the first address on
// port, waiting at most timeoutMs for the connection to be made (kWsaEtimedout
// after that). Raises EIdSocketError; nothing stays open after a failure.
Handle Connect(const std::string& host, std::uint16_t port, int timeoutMs);

// Closes the socket; harmless for kNone.
void Close(Handle socket) noexcept;

enum class Readiness { kReady, kTimedOut, kInterrupted };

// Waits at most timeoutMs until the socket is readable (or writable), has an error
// or the peer's close to report. kInterrupted: a signal cut the wait short. Any
// other failure raises EIdSocketError.
Readiness Wait(Handle socket, bool forWrite, int timeoutMs);

// One receive into data that never blocks: the count of bytes received, 0 at the
// peer's close, or -1 with error set (kWsaEwouldblock: nothing there now; kWsaEintr:
// interrupted, try again).
std::ptrdiff_t Receive(Handle socket, char* data, std::size_t size, int& error);

// Whether Discard works here: the system can drop received bytes without copying
// them out (Linux). Elsewhere the client receives what it drops.
extern const bool kCanDiscard;

// One receive that never blocks and drops up to size bytes in the system instead of
// copying them out, with the results of Receive. Only where kCanDiscard.
std::ptrdiff_t Discard(Handle socket, std::size_t size, int& error);

// One send that never blocks and never raises a signal: the count of bytes taken,
// or -1 with error set (kWsaEwouldblock: no room now; kWsaEintr: try again).
std::ptrdiff_t Send(Handle socket, const char* data, std::size_t size, int& error);

}  // namespace net
