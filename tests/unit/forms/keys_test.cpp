// The keys a window's buttons react to on both window toolkits, and the state the
// main window starts in.

#include <gtest/gtest.h>

#include "forms/rules/keys.h"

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

TEST(StartRequest, OnlyMaximisedAndMinimisedWithoutActivationCount) {
  const std::pair<int, TWindowState> cases[] = {
      {0, TWindowState::wsNormal},     // hide
      {1, TWindowState::wsNormal},     // show normal
      {2, TWindowState::wsNormal},     // show minimised (activated)
      {3, TWindowState::wsMaximized},  // show maximised
      {6, TWindowState::wsNormal},     // minimise
      {7, TWindowState::wsMinimized},  // show minimised without activating
      {10, TWindowState::wsNormal},    // the default
      {-1, TWindowState::wsNormal},    // none known
  };
  for (const auto& [command, state] : cases) EXPECT_EQ(StartWindowState(command), state) << command;
}

}  // namespace
