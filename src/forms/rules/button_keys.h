#pragma once

// The keys a window's buttons react to, beyond the toolkit's own Space: Enter
// clicks the focused button; the arrows move the focus like Tab (Right, Down) and
// Shift+Tab (Left, Up). None of them with Ctrl or Alt held, nor Enter and the
// arrows with Shift held.
enum class TButtonKey { Tab, Enter, Right, Down, Left, Up, Other };
enum class TButtonKeyAction { None, Click, FocusNext, FocusPrevious };

// shift: Shift held; otherModifier: Ctrl, Alt or another modifier held.
TButtonKeyAction ButtonKeyAction(TButtonKey key, bool shift, bool otherModifier);
