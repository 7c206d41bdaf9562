#pragma once

// Screen geometry in whole pixels, the same on every window toolkit.

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle by its top-left corner and its size.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int Right() const { return x + width; }    // one past the last column
  int Bottom() const { return y + height; }  // one past the last row
  Size Dimensions() const { return {width, height}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The frame a window manager puts round a window's client area: its thickness on
// each side, title bar included.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  friend bool operator==(const FrameExtents&, const FrameExtents&) = default;
};
