#include "http/cookie_date.h"

#include <array>
#include <cstddef>

#include "http/text_util.h"

namespace {

bool IsDelimiter(unsigned char c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
         (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads minDigits..maxDigits digits at the front of token; the digits must be
// followed by the token's end or a non-digit. Advances pos past them.
bool ReadNumber(std::string_view token, std::size_t& pos, std::size_t minDigits,
                std::size_t maxDigits, int& value) {
  std::size_t n = 0;
  value = 0;
  while (pos + n < token.size() && IsDigit(token[pos + n])) {
    if (n == maxDigits) return false;
    value = value * 10 + (token[pos + n] - '0');
    ++n;
  }
  if (n < minDigits) return false;
  pos += n;
  return true;
}

bool ReadTime(std::string_view token, int& h, int& m, int& s) {
  std::size_t pos = 0;
  if (!ReadNumber(token, pos, 1, 2, h)) return false;
  if (pos >= token.size() || token[pos] != ':') return false;
  ++pos;
  if (!ReadNumber(token, pos, 1, 2, m)) return false;
  if (pos >= token.size() || token[pos] != ':') return false;
  ++pos;
  return ReadNumber(token, pos, 1, 2, s);
}

int MonthOf(std::string_view token) {
  static constexpr std::array<const char*, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
  if (token.size() < 3) return 0;
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (httptext::IEquals(token.substr(0, 3), kMonths[i])) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeap(y)) ? 29 : kDays[static_cast<std::size_t>(m - 1)];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::optional<std::int64_t> ParseCookieDate(std::string_view text) {
  bool haveTime = false, haveDay = false, haveMonth = false, haveYear = false;
  int hour = 0, minute = 0, second = 0, day = 0, month = 0, year = 0;

  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsDelimiter(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t end = i;
    while (end < text.size() && !IsDelimiter(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view token = text.substr(i, end - i);
    i = end;
    if (token.empty()) continue;

    int h, m, s, value;
    std::size_t dayPos = 0, yearPos = 0;
    if (!haveTime && ReadTime(token, h, m, s)) {
      haveTime = true;
      hour = h, minute = m, second = s;
    } else if (!haveDay && ReadNumber(token, dayPos, 1, 2, value)) {
      haveDay = true;
      day = value;
    } else if (!haveMonth && MonthOf(token) != 0) {
      haveMonth = true;
      month = MonthOf(token);
    } else if (!haveYear && ReadNumber(token, yearPos, 2, 4, value)) {
      haveYear = true;
      year = value;
    }
  }
  if (!haveTime || !haveDay || !haveMonth || !haveYear) return std::nullopt;
  if (year >= 70 && year <= 99) year += 1900;
  if (year >= 0 && year <= 69) year += 2000;
  if (year < 1601 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  const std::int64_t days =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return days * 86400 + hour * 3600 + minute * 60 + second;
}
