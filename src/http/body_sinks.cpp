#include "http/body_sinks.h"

#include <string_view>

TIdBodySink KeepFirstBytes(std::string& out, std::size_t n) {
  const std::size_t room = std::string::npos - out.size();  // no wrap-around for a large n
  const std::size_t limit = out.size() + (n < room ? n : room);
  return [&out, limit](std::string_view piece) {
    if (out.size() < limit) out.append(piece.substr(0, limit - out.size()));
    return out.size() < limit;
  };
}
