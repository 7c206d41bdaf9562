#include "forms/message_box.h"

#include "forms/application_title.h"
#include "forms/backend.h"
#include "forms/rules/codepage.h"

void ShowMessageBox(const std::string& text) {
  ShowMessageForm(ApplicationTitle(), std::string(UpToZeroByte(text)));
}
