#pragma once

#include "forms/geometry.h"

// Adapting a window's layout, designed at 96 pixels per inch, to the screen.
inline constexpr int kDesignPixelsPerInch = 96;

// The font height (in pixels, either sign) on a screen of pixelsPerInch.
int ScaleFontHeight(int height, int pixelsPerInch);

// A control's bounds scaled by numerator / denominator: each edge is scaled and
// rounded, and the width and height are the differences of the scaled edges.
TRect ScaleControlBounds(const TRect& bounds, int numerator, int denominator);
