#include "core/system.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

std::string ReadableTypeName(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

const std::type_info* CurrentExceptionType() { return abi::__cxa_current_exception_type(); }

std::int64_t UnixSecondsFromFileTime(std::uint64_t ticks) {
  constexpr std::int64_t kTicksPerSecond = 10000000;
  constexpr std::int64_t kSeconds1601To1970 = 11644473600;
  const auto seconds = static_cast<std::int64_t>(ticks / kTicksPerSecond);
  return seconds - kSeconds1601To1970;
}
