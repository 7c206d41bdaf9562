#include "forms/error_box.h"

#include "forms/application_title.h"
#include "forms/error_text.h"
#include "forms/platform.h"

void ShowErrorBox(std::string_view message) {
  ShowStopBox(ApplicationTitle(), ErrorBoxText(message, IsAnsiLeadByte));
}

void ShowApplicationErrorBox(const std::string& text) { ShowStopBox("Application Error", text); }
