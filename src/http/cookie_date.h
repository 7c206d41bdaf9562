#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Reads the date of a cookie's "expires" attribute in the forgiving way browsers
// do: tokens in any order, finding a time (h:m:s), a day of month, a month name and
// a year. Accepts the forms servers send ("Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"). Returns seconds
// since 1970-01-01 00:00:00 UTC, or nullopt for text that is no such date.
std::optional<std::int64_t> ParseCookieDate(std::string_view text);
