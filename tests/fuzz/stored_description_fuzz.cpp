// The reader of a window's stored description (the Designer form): any text either
// reads as a description or fails with the reader's own error, and a description
// read holds no negative size.

#include <cstdint>
#include <string_view>

#include "forms/rules/stored_description.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FormDescription form;
  try {
    form = ReadStoredDescription(text);
  } catch (const EStoredDescriptionError&) {
    return 0;
  }
  if (form.outerSize.width < 0 || form.outerSize.height < 0)
    fuzzsupport::Fail("a window of negative size");
  for (const ControlDescription& control : form.controls) {
    if (control.bounds.width < 0 || control.bounds.height < 0)
      fuzzsupport::Fail("a control of negative size");
  }
  return 0;
}
