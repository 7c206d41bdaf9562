#include "forms/exception_info.h"

#include <exception>
#include <typeinfo>

#include "core/exception.h"
#include "forms/backend.h"

namespace {

std::string TypeName(const std::type_info* type) {
  return type == nullptr ? "unknown" : ReadableTypeName(*type);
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
    return {TypeName(CurrentExceptionType()), std::string(), false};
  }
}
