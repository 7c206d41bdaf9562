#include "forms/rules/density.h"

#include "forms/rules/arithmetic.h"

int ScaleFontHeight(int height, int pixelsPerInch) {
  return MulDivRound(height, pixelsPerInch, kDesignPixelsPerInch);
}

TRect ScaleControlBounds(const TRect& bounds, int numerator, int denominator) {
  const int left = MulDivRound(bounds.x, numerator, denominator);
  const int top = MulDivRound(bounds.y, numerator, denominator);
  const int right = MulDivRound(bounds.Right(), numerator, denominator);
  const int bottom = MulDivRound(bounds.Bottom(), numerator, denominator);
  return {left, top, right - left, bottom - top};
}
