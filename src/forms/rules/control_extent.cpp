#include "forms/rules/control_extent.h"

#include <algorithm>

TSize ControlsExtent(const std::vector<TRect>& bounds) {
  TSize extent{0, 0};
  for (const TRect& b : bounds) {
    extent = {std::max(extent.width, b.Right()), std::max(extent.height, b.Bottom())};
  }
  return extent;
}
