// The rules a window's buttons follow on both window toolkits: their keys, their
// captions, the area they occupy for scrolling, and the screen density they are
// laid out for.

#include <gtest/gtest.h>

#include <vector>

#include "forms/form.h"
#include "forms/rules/button_caption.h"
#include "forms/rules/button_keys.h"
#include "forms/rules/control_extent.h"

namespace {

using Key = TButtonKey;
using Action = TButtonKeyAction;

TEST(ButtonKeys, EnterClicksAndTheArrowsAndTabMoveTheFocus) {
  struct Case {
    const char* name;
    Key key;
    bool shift;
    bool other;
    Action action;
  } const cases[] = {
      {"Enter", Key::Enter, false, false, Action::Click},
      {"Shift+Enter", Key::Enter, true, false, Action::None},
      {"Ctrl+Enter", Key::Enter, false, true, Action::None},
      {"Tab", Key::Tab, false, false, Action::FocusNext},
      {"Shift+Tab", Key::Tab, true, false, Action::FocusPrevious},
      {"Ctrl+Tab", Key::Tab, false, true, Action::None},
      {"Right", Key::Right, false, false, Action::FocusNext},
      {"Down", Key::Down, false, false, Action::FocusNext},
      {"Left", Key::Left, false, false, Action::FocusPrevious},
      {"Up", Key::Up, false, false, Action::FocusPrevious},
      {"Shift+Right", Key::Right, true, false, Action::None},
      {"Shift+Up", Key::Up, true, false, Action::None},
      {"Alt+Down", Key::Down, false, true, Action::None},
      {"another key", Key::Other, false, false, Action::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ButtonKeyAction(c.key, c.shift, c.other), c.action) << c.name;
  }
}

TEST(ButtonCaption, EveryAmpersandIsDoubledSoThatItShowsAsItself) {
  struct Case {
    const char* caption;
    const char* shown;
  } const cases[] = {
      {"Metoda 1", "Metoda 1"},
      {"&Metoda", "&&Metoda"},
      {"A&&B", "A&&&&B"},
      {"trailing &", "trailing &&"},
      {"", ""},
      {"Zażółć & gęślą", "Zażółć && gęślą"},
  };
  for (const Case& c : cases) EXPECT_EQ(CaptionWithoutAccelerator(c.caption), c.shown) << c.caption;
}

TEST(ControlExtent, ReachesTheFurthestRightAndBottomEdges) {
  struct Case {
    const char* name;
    std::vector<TRect> bounds;
    TSize extent;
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
