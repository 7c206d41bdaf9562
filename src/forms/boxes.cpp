#include "forms/boxes.h"

#include "forms/backend.h"
#include "forms/errors.h"
#include "forms/rules/text.h"
#include "forms/title.h"

void ShowMessageBox(const std::string& text) {
  ShowMessageForm(ApplicationTitle(), std::string(UpToZeroByte(text)));
}

std::string OkBoxClipboardText(std::string_view caption, std::string_view text) {
  return BoxClipboardText(caption, text, {kOkCaption});
}

void CopyMessageBox(std::string_view caption, std::string_view text,
                    const std::function<bool(const std::string& content)>& write) {
  DispatchEvent([&] {
    if (!write(OkBoxClipboardText(caption, text))) {
      throw EClipboardException("Cannot open clipboard");
    }
  });
}
