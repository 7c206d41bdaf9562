#pragma once

#include <vector>

#include "forms/form.h"
#include "forms/stored_description.h"

// What each window toolkit's backend does for the shared form code (form.cpp),
// which reads the description and owns the rules.

// Makes the window (hidden) with the description's name, caption, place, outer
// size, colours and font; fontHeight is the font height for this screen.
void BuildWindow(TForm::Peer& window, const FormDescription& description, int fontHeight);

// The height of the digit "0" in the window's font, in pixels.
int MeasureTextHeight(const TForm::Peer& window);

// Puts a button (its caption and bounds set) into the window's client area.
void AdoptControl(TForm::Peer& window, TButton& control);

// Orders the focus chain; the first gets the focus when the window opens.
void SetTabOrder(TForm::Peer& window, const std::vector<TButton*>& inTabOrder);

// Ends the building: the scroll range from the controls, the stored outer size.
void FinishLayout(TForm::Peer& window);
