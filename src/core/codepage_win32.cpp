#include <windows.h>

#include "core/codepage.h"

bool IsSystemLeadByte(unsigned char b) { return IsDBCSLeadByte(b) != FALSE; }

unsigned char SystemCharLower(unsigned char c) {
  char one[2] = {static_cast<char>(c), '\0'};
  CharLowerBuffA(one, 1);
  return static_cast<unsigned char>(one[0]);
}

namespace {

std::wstring ToWide(UINT codePage, std::string_view text) {
  const int length = text.empty() ? 0
                                  : MultiByteToWideChar(codePage, 0, text.data(),
                                                        static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  }
  return wide;
}

// text in codePage; usedDefault, when given, tells whether a character had none there.
std::string FromWide(UINT codePage, DWORD flags, std::wstring_view text, BOOL* usedDefault) {
  const int length = text.empty() ? 0
                                  : WideCharToMultiByte(codePage, flags, text.data(),
                                                        static_cast<int>(text.size()), nullptr, 0,
                                                        nullptr, usedDefault);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), bytes.data(),
                        length, nullptr, usedDefault);
  }
  return bytes;
}

}  // namespace

std::wstring AnsiToWide(std::string_view text) { return ToWide(CP_ACP, text); }

std::string Utf8ToAnsi(std::string_view text) {
  if (text.empty()) return {};
  const std::wstring wide = ToWide(CP_UTF8, text);
  // The system could not convert it: the bytes as they are.
  if (wide.empty()) return std::string(text);
  return FromWide(CP_ACP, 0, wide, nullptr);
}

std::string WideToAnsiExactly(std::wstring_view text) {
  BOOL usedDefault = FALSE;
  std::string ansi = FromWide(CP_ACP, WC_NO_BEST_FIT_CHARS, text, &usedDefault);
  if (usedDefault || AnsiToWide(ansi) != text) return {};
  return ansi;
}
