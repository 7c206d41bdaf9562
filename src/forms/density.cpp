#include "forms/density.h"

#include "forms/arithmetic.h"

int ScaleFontHeight(int height, int pixelsPerInch) {
  return MulDivRound(height, pixelsPerInch, kDesignPixelsPerInch);
}

QRect ScaleControlBounds(const QRect& bounds, int numerator, int denominator) {
  const int left = MulDivRound(bounds.x(), numerator, denominator);
  const int top = MulDivRound(bounds.y(), numerator, denominator);
  const int right = MulDivRound(bounds.x() + bounds.width(), numerator, denominator);
  const int bottom = MulDivRound(bounds.y() + bounds.height(), numerator, denominator);
  return QRect(left, top, right - left, bottom - top);
}
