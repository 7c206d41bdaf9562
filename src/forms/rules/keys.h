#pragma once

// The keys a window reacts to, and the state its main window starts in.

// ---- Button keys ----------------------------------------------------------------

// The keys a window's buttons react to, beyond the toolkit's own Space: Enter
// clicks the focused button; the arrows move the focus like Tab (Right, Down) and
// Shift+Tab (Left, Up). None of them with Ctrl or Alt held, nor Enter and the
// arrows with Shift held.
enum class ButtonKey { Tab, Enter, Right, Down, Left, Up, Other };
enum class ButtonAction { None, Click, FocusNext, FocusPrevious };

// shift: Shift held; otherModifier: Ctrl, Alt or another modifier held.
ButtonAction ButtonKeyAction(ButtonKey key, bool shift, bool otherModifier);

// ---- The start request ---------------------------------------------------------

// The show command the system started the program with, and the state the main
// window starts in because of it.
inline constexpr int kShowMaximised = 3;
inline constexpr int kShowMinNoActive = 7;

enum class WindowState { Normal, Minimised, Maximised };

// 3 (show maximised) starts maximised, 7 (show minimised without activating)
// starts minimised; every other command, plain show-minimised included, starts
// in the normal state.
WindowState StartWindowState(int showCommand);
