#pragma once

#include <string>

class TIdHTTP;

// Method 2: sets the client's host to the test server's domain, GETs the second
// test file and returns the body's first 14 bytes. Errors escape to the caller.
std::string RunMethod2(TIdHTTP& client);
