#include "forms/error_box.h"

#include "forms/application_title.h"
#include "forms/backend.h"
#include "forms/rules/error_text.h"

void ShowErrorBox(std::string_view message) {
  ShowStopBox(ApplicationTitle(), ErrorBoxText(message, IsSystemLeadByte));
}

void ShowApplicationErrorBox(const std::string& text) { ShowStopBox("Application Error", text); }
