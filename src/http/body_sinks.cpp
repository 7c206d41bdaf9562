#include "http/body_sinks.h"

#include <string_view>

TIdBodySink KeepFirstBytes(std::string& out, std::size_t n) {
  const std::size_t limit = out.size() + n;
  return [&out, limit](std::string_view piece) {
    if (out.size() < limit) out.append(piece.substr(0, limit - out.size()));
  };
}
