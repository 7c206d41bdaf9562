#include <windows.h>

#include <vector>

#include "core/codepage.h"

bool IsSystemLeadByte(unsigned char b) { return IsDBCSLeadByte(b) != FALSE; }

unsigned char SystemCharLower(unsigned char c) {
  char one[2] = {static_cast<char>(c), '\0'};
  CharLowerBuffA(one, 1);
  return static_cast<unsigned char>(one[0]);
}

std::string Utf8ToAnsi(std::string_view text) {
  if (text.empty()) return {};
  const int wide =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (wide <= 0) return std::string(text);
  std::vector<wchar_t> buffer(static_cast<std::size_t>(wide));
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), buffer.data(), wide);
  const int bytes =
      WideCharToMultiByte(CP_ACP, 0, buffer.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) {
    WideCharToMultiByte(CP_ACP, 0, buffer.data(), wide, ansi.data(), bytes, nullptr, nullptr);
  }
  return ansi;
}
