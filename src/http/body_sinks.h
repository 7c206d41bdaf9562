#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Receives the reply body piece by piece, so that a caller can keep only what it
// needs instead of the whole body. Returns whether it wants more: once it says no, the
// client still reads the body to its end, by the same rules, but hands nothing more
// on and drops the rest without copying it where the system allows.
using TIdBodySink = std::function<bool(std::string_view piece)>;

// A body sink that keeps the first n bytes of the body in out (appending) and wants
// no more once it has them, so that a caller can read a body of any size in bounded
// memory.
TIdBodySink KeepFirstBytes(std::string& out, std::size_t n);
