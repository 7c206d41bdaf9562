#include "http/header_list.h"

#include "http/text_util.h"

using http::IEquals;
using http::Trim;

void HeaderList::AddLine(std::string_view line) {
  if (line.empty()) return;
  if (http::IsBlank(line.front())) {
    const std::string_view more = Trim(line);
    if (entries_.empty()) return;  // nothing to continue: dropped
    if (more.empty()) return;
    std::string& value = entries_.back().second;
    if (!value.empty()) value += ' ';
    value += more;
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) {
    entries_.emplace_back(std::string(Trim(line)), std::string());
    return;
  }
  entries_.emplace_back(std::string(Trim(line.substr(0, colon))),
                        std::string(Trim(line.substr(colon + 1))));
}

bool HeaderList::Has(std::string_view name) const {
  for (const auto& [n, v] : entries_) {
    if (IEquals(n, name)) return true;
  }
  return false;
}

std::string HeaderList::Value(std::string_view name) const {
  for (const auto& [n, v] : entries_) {
    if (IEquals(n, name)) return v;
  }
  return {};
}

std::vector<std::string> HeaderList::Values(std::string_view name) const {
  std::vector<std::string> out;
  for (const auto& [n, v] : entries_) {
    if (IEquals(n, name)) out.push_back(v);
  }
  return out;
}
