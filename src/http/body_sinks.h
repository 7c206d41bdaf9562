#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Receives the reply body piece by piece, so that a caller can keep only what it
// needs instead of the whole body.
using TIdBodySink = std::function<void(std::string_view piece)>;

// A body sink that keeps the first n bytes of the body in out (appending) and drops
// the rest, so that a caller can read a body of any size in bounded memory.
TIdBodySink KeepFirstBytes(std::string& out, std::size_t n);
