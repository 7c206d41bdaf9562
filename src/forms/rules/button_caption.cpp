#include "forms/rules/button_caption.h"

std::string CaptionWithoutAccelerator(std::string_view caption) {
  std::string shown;
  shown.reserve(caption.size());
  for (char c : caption) {
    shown += c;
    if (c == '&') shown += '&';
  }
  return shown;
}
