#include "forms/rules/text.h"

#include <algorithm>
#include <cstdio>

#include "core/path.h"

namespace {

bool EndsInFullStop(std::string_view message, LeadBytePredicate isLeadByte) {
  const std::size_t last = LastCharStart(message, isLeadByte);
  return last + 1 == message.size() && message[last] == '.';
}

}  // namespace

std::string CodeAddressText(std::uintmax_t address, std::size_t pointerBytes) {
  char buffer[2 * sizeof(std::uintmax_t) + 1];
  const std::size_t digits = std::min(2 * pointerBytes, sizeof buffer - 1);
  std::snprintf(buffer, sizeof buffer, "%0*jX", static_cast<int>(digits), address);
  return buffer;
}

std::string ErrorBoxText(std::string_view message, LeadBytePredicate isLeadByte) {
  std::string text(message);
  if (!message.empty()) {
    const auto lastChar = static_cast<unsigned char>(message[LastCharStart(message, isLeadByte)]);
    if (lastChar > '.') text += '.';
  }
  return text;
}

std::string ApplicationErrorText(std::string_view className, std::string_view moduleName,
                                 const void* address, std::string_view message,
                                 LeadBytePredicate isLeadByte) {
  std::string text = "Exception ";
  text.append(className);
  text += " in module ";
  text.append(moduleName);
  text += " at ";
  text += CodeAddressText(reinterpret_cast<std::uintptr_t>(address), sizeof(void*));
  text += ".\r\n";
  text.append(message);
  if (!message.empty() && !EndsInFullStop(message, isLeadByte)) text += '.';
  text += "\r\n";
  return text;
}

std::string BoxClipboardText(std::string_view caption, std::string_view text,
                             const std::vector<std::string>& buttonCaptions) {
  const std::string divider = std::string(27, '-') + "\r\n";
  std::string buttons;
  for (const auto& button : buttonCaptions) {
    for (char c : button) {
      if (c != '&') buttons += c;
    }
    buttons += "   ";
  }
  std::string clip = divider;
  clip.append(caption).append("\r\n");
  clip += divider;
  clip.append(text).append("\r\n");
  clip += divider;
  clip += buttons + "\r\n";
  clip += divider;
  return clip;
}

std::string DeriveApplicationTitle(std::string_view fileName, std::string_view pathDelimiters,
                                   LeadBytePredicate isLeadByte, CharLowerFunction lower) {
  std::string_view name = SplitPath(fileName, pathDelimiters, isLeadByte).name;
  const std::size_t dot = FirstDelimiter(name, ".", isLeadByte);
  if (dot != std::string_view::npos) name = name.substr(0, dot);

  std::string title(name);
  bool first = true;
  std::size_t i = 0;
  while (i < title.size()) {
    const bool doubleByte =
        isLeadByte(static_cast<unsigned char>(title[i])) && i + 1 < title.size();
    if (!first && !doubleByte) {
      title[i] = static_cast<char>(lower(static_cast<unsigned char>(title[i])));
    }
    first = false;
    i += doubleByte ? 2 : 1;
  }
  return title;
}

std::string TextWithoutPrefixes(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (++i == text.size()) break;
    }
    shown += text[i];
  }
  return shown;
}

std::string CaptionWithoutAccelerator(std::string_view caption) {
  std::string shown;
  shown.reserve(caption.size());
  for (char c : caption) {
    shown += c;
    if (c == '&') shown += '&';
  }
  return shown;
}
