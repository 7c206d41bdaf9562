// The keys a window's buttons react to on both window toolkits, and the state the
// main window starts in.

#include "forms/rules/keys.h"

#include <gtest/gtest.h>

namespace {

using Key = ButtonKey;
using Action = ButtonAction;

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
  const std::pair<int, WindowState> cases[] = {
      {0, WindowState::Normal},     // hide
      {1, WindowState::Normal},     // show normal
      {2, WindowState::Normal},     // show minimised (activated)
      {3, WindowState::Maximised},  // show maximised
      {6, WindowState::Normal},     // minimise
      {7, WindowState::Minimised},  // show minimised without activating
      {10, WindowState::Normal},    // the default
      {-1, WindowState::Normal},    // none known
  };
  for (const auto& [command, state] : cases) EXPECT_EQ(StartWindowState(command), state) << command;
}

}  // namespace
