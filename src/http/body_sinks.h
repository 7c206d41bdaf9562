#pragma once

#include <cstddef>
#include <string>

#include "http/id_http.h"

// A body sink that keeps the first n bytes of the body in out (appending) and drops
// the rest, so that a caller can read a body of any size in bounded memory.
TIdBodySink KeepFirstBytes(std::string& out, std::size_t n);
