#pragma once

// The window layer's backend contract: everything a window-toolkit backend
// defines, and all that the shared code (forms/*.cpp) asks of it. A backend is the
// folder whose files define these functions: forms/qt/ (Qt 6, Linux) and
// forms/win32/ (user32/gdi32, Windows). The pure rules in forms/rules/ ask
// nothing of a backend; what the operating system itself tells the program (its
// path, the module at an address, its start show command) is core/system.h, and
// what the build keeps in the program (the stored description) core/resources.h.

#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/button.h"
#include "forms/form.h"
#include "forms/geometry.h"
#include "forms/rules/keys.h"
#include "forms/rules/stored_description.h"

// ---- The application object ---------------------------------------------------

// Readies the window toolkit for the program and loads the program icon (the
// resource MAINICON). Qt: from here on its fatal messages (no display, say) end
// the program with the "Application Error" text on standard error and status 1.
// Windows: creates the hidden window that carries the taskbar entry. Throws
// Exception when it cannot.
TApplication::Peer* MakePeer(TApplication& owner);
// Ends what the toolkit keeps for the program, last of all.
void DestroyPeer(TApplication::Peer* peer) noexcept;

// Stops what can still call into the application object (queued calls, the
// taskbar window), before it is gone.
void CloseToolkit(TApplication::Peer& peer);

// Hides, for the end, whatever the program still shows, the given windows too.
void HideForEnd(TApplication::Peer& peer, const std::vector<TForm*>& forms);

// Runs the event loop until the program is told to end.
void RunEventLoop(TApplication::Peer& peer);

// Asks the loop to end once the events already waiting are handled; open modal
// boxes close.
void PostLoopEnd(TApplication::Peer& peer);

// ---- A window -----------------------------------------------------------------

TForm::Peer* MakePeer(TForm& owner);
void DestroyPeer(TForm::Peer* peer) noexcept;  // after the window's controls

// The primary screen's logical pixels per inch.
int SystemPixelsPerInch();

// Makes the window (hidden) with the description's name, caption, place, outer
// size, colours and font, and the program icon; fontHeight is the font height for
// this screen.
void BuildWindow(TForm::Peer& window, const FormDescription& description, int fontHeight);

// The height of the digit "0" in the window's font, in pixels.
int MeasureTextHeight(const TForm::Peer& window);

// Puts a button (its caption and bounds set) into the window's client area.
void AdoptControl(TForm::Peer& window, TButton& control);

// Orders the focus chain; the first gets the focus when the window opens.
void SetTabOrder(TForm::Peer& window, const std::vector<TButton*>& inTabOrder);

// Ends the building: the scroll range covers extent (the controls' area), the
// window has its stored outer size.
void FinishLayout(TForm::Peer& window, Size extent);

// Shows the window in state; the program's taskbar entry shows with its first
// window.
void ShowFormWindow(TForm::Peer& window, WindowState state);
// As the window's close button would.
void CloseFormWindow(TForm::Peer& window);

// ---- A button -----------------------------------------------------------------

TButton::Peer* MakePeer(TButton& owner);
void DestroyPeer(TButton::Peer* peer) noexcept;

// The caption as shown: UTF-8, every "&" already doubled.
void ShowButtonCaption(TButton::Peer& button, const std::string& shown);
Rect ButtonBounds(const TButton::Peer& button);
void SetButtonBounds(TButton::Peer& button, const Rect& bounds);

// ---- The boxes ----------------------------------------------------------------

// The message box (see ShowMessageBox) with this caption and text (ANSI, no zero
// byte); returns when it is closed.
void ShowMessageForm(const std::string& caption, const std::string& text);

// The stop box: stop icon, caption, text (ANSI, no zero byte) and one "OK"
// button; modal, returns when it is closed.
void ShowStopBox(const std::string& caption, const std::string& text);

// Cancels a mouse capture in force (a button held down, say).
void CancelMouseCapture();

// ---- Start-up -----------------------------------------------------------------

// Shows the "Application Error" text of a failed start: in the box when a screen
// is open, on standard error otherwise.
void ShowStartupFailure(const std::string& text);
