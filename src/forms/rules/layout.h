#pragma once

#include <vector>

#include "forms/geometry.h"

// The arithmetic of layouts: a window's adaptation to the screen density, the area
// its controls occupy, and the message box's layout. The measuring is done by the
// caller.

// a * b / c rounded to the nearest whole number, halves away from zero (so halves
// of positive results go upward); c must not be zero.
int MulDivRound(int a, int b, int c);

// ---- A window -------------------------------------------------------------------

// Adapting a window's layout, designed at 96 pixels per inch, to the screen.
inline constexpr int kDesignPixelsPerInch = 96;

// The font height (in pixels, either sign) on a screen of pixelsPerInch.
int ScaleFontHeight(int height, int pixelsPerInch);

// A control's bounds scaled by numerator / denominator: each edge is scaled and
// rounded, and the width and height are the differences of the scaled edges.
Rect ScaleControlBounds(const Rect& bounds, int numerator, int denominator);

// The area a window's controls occupy, from the client area's origin to the
// furthest right and bottom edge: what the scroll range covers, so that scroll
// bars appear when the client area is made smaller.
Size ControlsExtent(const std::vector<Rect>& bounds);

// ---- The message box ------------------------------------------------------------

// Spacings derived from the box font: the average character width X (width of
// "A".."Z""a".."z" divided by 52, remainder dropped) and the line height Y.
struct MessageBoxSpacing {
  int charWidth;     // X
  int lineHeight;    // Y
  int hMargin;       // 2X
  int vMargin;       // Y
  int gap;           // 10Y/8, between text and button
  int buttonWidth;   // max(50X/4, width of "OK" + 8)
  int buttonHeight;  // 14Y/8
};

MessageBoxSpacing ComputeMessageBoxSpacing(int alphabetWidth, int lineHeight, int okCaptionWidth);

// The letters whose row gives the average character width.
inline constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The widest a line of text may be: half the primary screen's width.
int MessageTextWrapWidth(int screenWidth);

struct MessageBoxLayout {
  Size clientSize;
  Rect textRect;
  Rect buttonRect;
};

// Places the measured text block and the button in the box's client area.
MessageBoxLayout LayOutMessageBox(const MessageBoxSpacing& spacing, Size textBlock);

// Top-left corner that centres a box of boxSize on a screen, each coordinate at
// least the screen's own origin.
Point CentreOnScreen(const Rect& screen, Size boxSize);

// ---- A window in its frame --------------------------------------------------------

// The client area of a window whose outer frame, the frame given, is outer.
Rect ClientInOuter(const Rect& outer, const FrameExtents& frame);

// The client area of a window whose client area is clientSize, placed so that its
// outer frame is centred on the screen (CentreOnScreen).
Rect CentredClient(const Rect& screen, Size clientSize, const FrameExtents& frame);
