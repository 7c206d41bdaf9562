#pragma once

// Screen geometry in whole pixels, the same on every window toolkit.

struct TPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// A rectangle by its top-left corner and its size.
struct TRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int Right() const { return x + width; }    // one past the last column
  int Bottom() const { return y + height; }  // one past the last row
  TPoint TopLeft() const { return {x, y}; }
  TSize Size() const { return {width, height}; }
  friend bool operator==(const TRect&, const TRect&) = default;
};
