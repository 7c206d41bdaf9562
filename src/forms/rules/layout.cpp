#include "forms/rules/layout.h"

#include <algorithm>
#include <cstdint>

int MulDivRound(int a, int b, int c) {
  std::int64_t product = static_cast<std::int64_t>(a) * b;
  std::int64_t divisor = c;
  if (divisor < 0) {
    divisor = -divisor;
    product = -product;
  }
  const std::int64_t half = divisor / 2;
  const std::int64_t q = product >= 0 ? (product + half) / divisor : -((-product + half) / divisor);
  return static_cast<int>(q);
}

int ScaleFontHeight(int height, int pixelsPerInch) {
  return MulDivRound(height, pixelsPerInch, kDesignPixelsPerInch);
}

Rect ScaleControlBounds(const Rect& bounds, int numerator, int denominator) {
  const int left = MulDivRound(bounds.x, numerator, denominator);
  const int top = MulDivRound(bounds.y, numerator, denominator);
  const int right = MulDivRound(bounds.Right(), numerator, denominator);
  const int bottom = MulDivRound(bounds.Bottom(), numerator, denominator);
  return {left, top, right - left, bottom - top};
}

Size ControlsExtent(const std::vector<Rect>& bounds) {
  Size extent{0, 0};
  for (const Rect& b : bounds) {
    extent = {std::max(extent.width, b.Right()), std::max(extent.height, b.Bottom())};
  }
  return extent;
}

MessageBoxSpacing ComputeMessageBoxSpacing(int alphabetWidth, int lineHeight, int okCaptionWidth) {
  MessageBoxSpacing s{};
  s.charWidth = alphabetWidth / 52;
  s.lineHeight = lineHeight;
  s.hMargin = MulDivRound(s.charWidth, 8, 4);
  s.vMargin = MulDivRound(lineHeight, 8, 8);
  s.gap = MulDivRound(lineHeight, 10, 8);
  s.buttonWidth = std::max(MulDivRound(s.charWidth, 50, 4), okCaptionWidth + 8);
  s.buttonHeight = MulDivRound(lineHeight, 14, 8);
  return s;
}

int MessageTextWrapWidth(int screenWidth) { return screenWidth / 2; }

MessageBoxLayout LayOutMessageBox(const MessageBoxSpacing& s, Size textBlock) {
  MessageBoxLayout layout;
  const int clientWidth = std::max(textBlock.width, s.buttonWidth) + 2 * s.hMargin;
  const int clientHeight = textBlock.height + s.gap + s.buttonHeight + 2 * s.vMargin;
  layout.clientSize = {clientWidth, clientHeight};
  layout.textRect = {s.hMargin, s.vMargin, textBlock.width, textBlock.height};
  layout.buttonRect = {(clientWidth - s.buttonWidth) / 2, s.vMargin + textBlock.height + s.gap,
                       s.buttonWidth, s.buttonHeight};
  return layout;
}

Point CentreOnScreen(const Rect& screen, Size boxSize) {
  const int x = std::max(0, (screen.width - boxSize.width) / 2);
  const int y = std::max(0, (screen.height - boxSize.height) / 2);
  return {screen.x + x, screen.y + y};
}

Rect ClientInOuter(const Rect& outer, const FrameExtents& frame) {
  return {outer.x + frame.left, outer.y + frame.top,
          std::max(0, outer.width - frame.left - frame.right),
          std::max(0, outer.height - frame.top - frame.bottom)};
}

Rect CentredClient(const Rect& screen, Size clientSize, const FrameExtents& frame) {
  const Size outer{clientSize.width + frame.left + frame.right,
                   clientSize.height + frame.top + frame.bottom};
  const Point corner = CentreOnScreen(screen, outer);
  return {corner.x + frame.left, corner.y + frame.top, clientSize.width, clientSize.height};
}
