#pragma once

#include "forms/geometry.h"

// The arithmetic of the message box's layout; the measuring is done by the caller.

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
  TSize clientSize;
  TRect textRect;
  TRect buttonRect;
};

// Places the measured text block and the button in the box's client area.
MessageBoxLayout LayOutMessageBox(const MessageBoxSpacing& spacing, TSize textBlock);

// Top-left corner that centres a box of boxSize on a screen, each coordinate at
// least the screen's own origin.
TPoint CentreOnScreen(const TRect& screen, TSize boxSize);
