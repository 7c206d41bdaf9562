#include "forms/rules/layout.h"

#include <gtest/gtest.h>

#include <vector>

#include "forms/form.h"

namespace {

TEST(Arithmetic, MulDivRoundsHalvesAwayFromZero) {
  struct Case {
    int a, b, c, result;
  } const cases[] = {
      {11, 120, 96, 14},    // 13.75
      {-11, 120, 96, -14},  // -13.75
      {13, 10, 8, 16},      // 16.25
      {12, 10, 8, 15},      // 15 exactly
      {16, 14, 8, 28},      // 28 exactly
      {7, 50, 4, 88},       // 87.5: half away from zero
      {6, 50, 4, 75},       // 75 exactly
      {1, 1, 2, 1},         // 0.5
      {-1, 1, 2, -1},       // -0.5
      {5, 1, -2, -3},       // -2.5, negative divisor
      {0, 5, 7, 0},         // zero
      {11, 144, 96, 17},    // 16.5
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
  }
}

TEST(Density, FontHeightFollowsTheScreen) {
  struct Case {
    int height, pixelsPerInch, scaled;
  } const cases[] = {
      {-11, 96, -11},   // the design density: unchanged
      {-11, 120, -14},  // 125 %
      {-11, 144, -17},  // 150 %
      {-11, 72, -8},    // below the design density
      {11, 120, 14},    // a cell height scales alike
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleFontHeight(c.height, c.pixelsPerInch), c.scaled)
        << c.height << " at " << c.pixelsPerInch;
  }
}

TEST(Density, ControlEdgesScaledThenDifferenced) {
  struct Case {
    Rect in;
    int num, den;
    Rect out;
  } const cases[] = {
      {{16, 8, 75, 25}, 13, 13, {16, 8, 75, 25}},
      {{16, 8, 75, 25}, 16, 13, {20, 10, 92, 31}},
      {{104, 8, 75, 25}, 16, 13, {128, 10, 92, 31}},
      // Edges 104/179 and 8/33 scaled by 17/13: 136.0, 234.1 -> 136, 234; 10.46, 43.15 -> 10, 43.
      {{104, 8, 75, 25}, 17, 13, {136, 10, 98, 33}},
      // Edge 13/13 scaled by 7/2: 45.5 rounds up to 46; right 26 -> 91: width 45, not 46.
      {{13, 13, 13, 13}, 7, 2, {46, 46, 45, 45}},
      {{16, 8, 75, 25}, 10, 13, {12, 6, 58, 19}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleControlBounds(c.in, c.num, c.den), c.out) << c.num << "/" << c.den;
  }
}

TEST(MessageBoxLayout, SpacingFromTheFont) {
  struct Case {
    int alphabetWidth, lineHeight, okWidth;
    MessageBoxSpacing s;
  } const cases[] = {
      // 52 letters 312 px wide: X 6; Y 13 -> gap 16 (16.25), button 23 (22.75), 75 wide.
      {312, 13, 15, {6, 13, 12, 13, 16, 75, 23}},
      // Remainder dropped: 363 / 52 = 6.98 -> 6. Gap 12*10/8 = 15, button 21.
      {363, 12, 15, {6, 12, 12, 12, 15, 75, 21}},
      // X 7 -> 87.5 rounds up to 88; Y 14 -> gap 17.5 -> 18, button 24.5 -> 25.
      {364, 14, 20, {7, 14, 14, 14, 18, 88, 25}},
      // A wide "OK" sets the button width.
      {312, 13, 90, {6, 13, 12, 13, 16, 98, 23}},
  };
  for (const auto& c : cases) {
    const MessageBoxSpacing s = ComputeMessageBoxSpacing(c.alphabetWidth, c.lineHeight, c.okWidth);
    EXPECT_EQ(s.charWidth, c.s.charWidth);
    EXPECT_EQ(s.lineHeight, c.s.lineHeight);
    EXPECT_EQ(s.hMargin, c.s.hMargin);
    EXPECT_EQ(s.vMargin, c.s.vMargin);
    EXPECT_EQ(s.gap, c.s.gap) << c.lineHeight;
    EXPECT_EQ(s.buttonWidth, c.s.buttonWidth) << c.alphabetWidth;
    EXPECT_EQ(s.buttonHeight, c.s.buttonHeight) << c.lineHeight;
  }
}

TEST(MessageBoxLayout, PlacesTextAndButton) {
  const MessageBoxSpacing s = ComputeMessageBoxSpacing(312, 13, 15);
  struct Case {
    Size text;
    Size client;
    Rect textRect, buttonRect;
  } const cases[] = {
      // Text narrower than the button: the button sets the width.
      {{40, 13}, {99, 78}, {12, 13, 40, 13}, {12, 42, 75, 23}},
      // Wide text: the button is centred, remainder dropped.
      {{301, 39}, {325, 104}, {12, 13, 301, 39}, {125, 68, 75, 23}},
      {{0, 0}, {99, 65}, {12, 13, 0, 0}, {12, 29, 75, 23}},
  };
  for (const auto& c : cases) {
    const MessageBoxLayout layout = LayOutMessageBox(s, c.text);
    EXPECT_EQ(layout.clientSize, c.client);
    EXPECT_EQ(layout.textRect, c.textRect);
    EXPECT_EQ(layout.buttonRect, c.buttonRect);
  }
}

TEST(MessageBoxLayout, CentredOnTheScreen) {
  EXPECT_EQ(MessageTextWrapWidth(1024), 512);
  EXPECT_EQ(MessageTextWrapWidth(1023), 511);
  struct Case {
    const char* name;
    Rect screen;
    Size box;
    Point corner;
  } const cases[] = {
      {"primary screen", {0, 0, 1024, 768}, {101, 80}, {461, 344}},
      {"second screen", {1024, 0, 800, 600}, {100, 100}, {1374, 250}},
      // Never left of or above the screen's origin.
      {"box larger than the screen", {0, 0, 640, 480}, {700, 500}, {0, 0}},
      {"box larger than the second screen", {1024, 0, 640, 480}, {700, 500}, {1024, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(CentreOnScreen(c.screen, c.box), c.corner) << c.name;
}

TEST(WindowInFrame, ClientAreaInsideTheOuterFrame) {
  struct Case {
    const char* name;
    Rect outer;
    FrameExtents frame;
    Rect client;
  } const cases[] = {
      {"no frame", {192, 114, 312, 215}, {0, 0, 0, 0}, {192, 114, 312, 215}},
      {"thin frame with a title bar", {192, 114, 312, 215}, {1, 1, 20, 5}, {193, 134, 310, 190}},
      {"title bar only", {192, 114, 312, 215}, {0, 0, 39, 0}, {192, 153, 312, 176}},
      {"frame wider than the window", {0, 0, 10, 10}, {8, 8, 30, 8}, {8, 30, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(ClientInOuter(c.outer, c.frame), c.client) << c.name;
}

TEST(WindowInFrame, BoxCentredFrameIncluded) {
  struct Case {
    const char* name;
    Rect screen;
    Size client;
    FrameExtents frame;
    Rect placed;
  } const cases[] = {
      {"no frame", {0, 0, 1024, 768}, {202, 86}, {0, 0, 0, 0}, {411, 341, 202, 86}},
      // Outer 204 x 107 at (410, 330): the client one frame edge and a title bar in.
      {"frame", {0, 0, 1024, 768}, {202, 86}, {1, 1, 20, 1}, {411, 350, 202, 86}},
      {"title bar only", {0, 0, 1024, 768}, {311, 86}, {0, 0, 39, 0}, {356, 360, 311, 86}},
      {"second monitor", {1024, 0, 1024, 768}, {202, 86}, {1, 1, 20, 1}, {1435, 350, 202, 86}},
      // Larger than the screen: the outer corner at the screen's origin.
      {"larger than the screen", {0, 0, 640, 480}, {700, 500}, {2, 2, 24, 2}, {2, 24, 700, 500}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CentredClient(c.screen, c.client, c.frame), c.placed) << c.name;
  }
}

TEST(ControlExtent, ReachesTheFurthestRightAndBottomEdges) {
  struct Case {
    const char* name;
    std::vector<Rect> bounds;
    Size extent;
  } const cases[] = {
      {"no controls", {}, {0, 0}},
      {"the two buttons of Form1", {{16, 8, 75, 25}, {104, 8, 75, 25}}, {179, 33}},
      {"one below the other", {{8, 8, 10, 10}, {0, 40, 5, 5}}, {18, 45}},
      {"left of and above the origin", {{-20, -20, 10, 10}}, {0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ControlsExtent(c.bounds), c.extent) << c.name;
}

TEST(ScreenDensity, ATestsOwnDensityStandsForTheScreens) {
  SetScreenPixelsPerInchForTesting(120);
  EXPECT_EQ(ScreenPixelsPerInch(), 120);
  SetScreenPixelsPerInchForTesting(144);
  EXPECT_EQ(ScreenPixelsPerInch(), 144);
  SetScreenPixelsPerInchForTesting(0);
}

}  // namespace
