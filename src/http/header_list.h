#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The header lines of one reply, in the order received. Names are matched without
// regard to case; where a name occurs more than once its first occurrence counts
// for Value(), while Values() gives every occurrence (Set-Cookie, challenges).
class HeaderList {
 public:
  // Adds one line as read off the wire (without its line break). A line that begins
  // with a blank or a tab continues the previous header's value, joined with one
  // blank. Values are kept without surrounding blanks.
  void AddLine(std::string_view line);

  bool Has(std::string_view name) const;
  // The first occurrence's value; empty when the header is absent.
  std::string Value(std::string_view name) const;
  std::vector<std::string> Values(std::string_view name) const;

  const std::vector<std::pair<std::string, std::string>>& Entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};
