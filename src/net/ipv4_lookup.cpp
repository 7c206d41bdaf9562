#include "net/ipv4_lookup.h"

#include <cerrno>

#include "net/errors.h"
#include "net/socket_errors.h"

sockaddr_in LookUpIPv4(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  errno = 0;
  const int result = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (result != 0) throw EIdSocketError(SocketErrorFromGai(result, errno));
  if (found == nullptr) throw EIdSocketError(kWsaHostNotFound);
  sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  freeaddrinfo(found);
  address.sin_port = htons(port);
  return address;
}
