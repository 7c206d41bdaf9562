#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/exception.h"
#include "forms/geometry.h"

// A window's stored description: the Qt Designer form (".ui", XML) that describes
// the window and its controls. Both window toolkits read the same file: the
// window's own settings are dynamic properties with their stored names ("Left",
// "Top", "Color", "Font.Name", "Font.Height", "Font.Color", "TextHeight", ...),
// each control's "TabOrder" and "OnClick" (the name of a published handler).
// Texts stay as the file has them, in UTF-8.

P1_DECLARE_EXCEPTION(EStoredDescriptionError, Exception);

struct ControlDescription {
  std::string className;  // "TButton"
  std::string name;       // "Button1"
  std::string caption;
  Rect bounds;  // in the window's client area
  int tabOrder = 0;
  std::string onClick;  // handler name, empty for none
};

struct FormDescription {
  std::string descriptionName;  // the form's class in the file: "TFORM1"
  std::string name;             // "Form1"
  std::string caption;
  int left = 0;
  int top = 0;
  Size outerSize;  // frame included
  std::string colour;
  std::string fontColour;
  std::string fontName;
  int fontHeight = 0;  // pixels; negative: character height without internal leading
  int textHeight = 0;  // height of "0" in the font at the design density
  std::vector<ControlDescription> controls;
};

// Reads a description. Throws EStoredDescriptionError, naming what is wrong, when
// the text is not well-formed XML of a Designer form or a value has the wrong type.
FormDescription ReadStoredDescription(std::string_view text);
