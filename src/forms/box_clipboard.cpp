#include "forms/box_clipboard.h"

#include "forms/dispatch.h"
#include "forms/rules/error_text.h"

std::string OkBoxClipboardText(std::string_view caption, std::string_view text) {
  return BoxClipboardText(caption, text, {kOkCaption});
}

void CopyMessageBox(std::string_view caption, std::string_view text,
                    const std::function<bool(const std::string& content)>& write) {
  DispatchEvent(nullptr, [&] {
    if (!write(OkBoxClipboardText(caption, text))) {
      throw EClipboardException("Cannot open clipboard");
    }
  });
}
