#include <string_view>

#include "core/resources.h"

__attribute__((weak)) std::span<const ProgramResource> ProgramResources() { return {}; }

std::optional<std::string> FindProgramResource(const std::string& name) {
  for (const ProgramResource& resource : ProgramResources()) {
    if (std::string_view(resource.name) == name) {
      return std::string(reinterpret_cast<const char*>(resource.bytes), resource.size);
    }
  }
  return std::nullopt;
}
