#pragma once

#include <vector>

#include "forms/geometry.h"

// The area a window's controls occupy, from the client area's origin to the
// furthest right and bottom edge: what the scroll range covers, so that scroll
// bars appear when the client area is made smaller.
TSize ControlsExtent(const std::vector<TRect>& bounds);
