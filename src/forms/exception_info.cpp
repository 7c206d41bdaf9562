#include "forms/exception_info.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "core/exception.h"

namespace {

std::string TypeName(const std::type_info* type) {
  if (type == nullptr) return "unknown";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type->name());
}

}  // namespace

ExceptionInfo DescribeCurrentException() {
  try {
    throw;
  } catch (const Exception& e) {
    return {e.ClassName(), e.Message(), true};
  } catch (const std::exception& e) {
    return {TypeName(&typeid(e)), e.what(), true};
  } catch (...) {
    return {TypeName(abi::__cxa_current_exception_type()), std::string(), false};
  }
}
