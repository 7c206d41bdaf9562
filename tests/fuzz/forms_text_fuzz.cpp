// The text rules of the window layer and the whole-character searches under them: the
// application title, the error boxes' texts, a box's clipboard text, the folder part
// of a path and rounded scaling. Each runs in a single-byte code page and in a
// double-byte one (Shift JIS), whose trail bytes may equal a delimiter.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "connectivity/folder_part.h"
#include "core/mbcs.h"
#include "core/path_delimiters.h"
#include "forms/arithmetic.h"
#include "forms/codepage.h"
#include "forms/error_text.h"
#include "forms/title.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "forms_text fuzz: %s\n", what);
  std::abort();
}

// A double-byte code page lower-cases only its single-byte letters A-Z.
unsigned char AsciiLower(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 0x20) : c;
}

// Where each whole character of s starts.
std::vector<bool> CharStarts(std::string_view s, LeadBytePredicate isLeadByte) {
  std::vector<bool> starts(s.size(), false);
  for (std::size_t i = 0; i < s.size();) {
    starts[i] = true;
    i += (isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
  }
  return starts;
}

bool IsSingleByteChar(std::string_view s, const std::vector<bool>& starts, std::size_t i) {
  return starts[i] && (i + 1 == s.size() || starts[i + 1]);
}

void CheckSearches(std::string_view s, std::string_view delimiters, LeadBytePredicate isLeadByte) {
  constexpr auto npos = std::string_view::npos;
  const auto starts = CharStarts(s, isLeadByte);
  std::size_t first = npos, last = npos;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (IsSingleByteChar(s, starts, i) && delimiters.find(s[i]) != npos) {
      if (first == npos) first = i;
      last = i;
    }
  }
  if (FirstDelimiter(s, delimiters, isLeadByte) != first) Fail("FirstDelimiter misses");
  if (LastDelimiter(s, delimiters, isLeadByte) != last) Fail("LastDelimiter misses");
  const std::size_t lastStart = LastCharStart(s, isLeadByte);
  if (s.empty() ? lastStart != npos : (lastStart >= s.size() || !starts[lastStart])) {
    Fail("LastCharStart is no character's start");
  }
  if (!s.empty()) {
    for (std::size_t i = lastStart + 1; i < s.size(); ++i) {
      if (starts[i]) Fail("LastCharStart is not the last character");
    }
  }
  const std::string folder = FolderPart(s, delimiters, isLeadByte);
  if (folder != s.substr(0, last == npos ? 0 : last + 1)) Fail("FolderPart is not up to the last");
}

void CheckTitle(std::string_view fileName, std::string_view delimiters,
                LeadBytePredicate isLeadByte, CharLowerFunction lower) {
  const std::string title = DeriveApplicationTitle(fileName, delimiters, isLeadByte, lower);
  if (title.size() > fileName.size()) Fail("a title longer than the file name");
  if (LastDelimiter(title, delimiters, isLeadByte) != std::string_view::npos ||
      FirstDelimiter(title, ".", isLeadByte) != std::string_view::npos) {
    Fail("a title with a delimiter or a dot");
  }
  if (DeriveApplicationTitle(title, delimiters, isLeadByte, lower) != title) {
    Fail("the title of a title differs");
  }
}

void CheckErrorTexts(std::string_view className, std::string_view module, const void* address,
                     std::string_view message, LeadBytePredicate isLeadByte) {
  const std::string box = ErrorBoxText(message, isLeadByte);
  if (box.compare(0, message.size(), message) != 0 || box.size() > message.size() + 1 ||
      (box.size() > message.size() && box.back() != '.') || (message.empty() && !box.empty())) {
    Fail("the error box text is not the message with at most a full stop");
  }
  if (!message.empty() && box.size() == message.size() &&
      static_cast<unsigned char>(message[LastCharStart(message, isLeadByte)]) > '.') {
    Fail("no full stop after a message that needs one");
  }

  const std::string text = ApplicationErrorText(className, module, address, message, isLeadByte);
  const std::string head =
      "Exception " + std::string(className) + " in module " + std::string(module) + " at ";
  const std::size_t hexDigits = 2 * sizeof(void*);
  if (text.compare(0, head.size(), head) != 0 ||
      text.compare(head.size() + hexDigits, 3, ".\r\n") != 0 ||
      text.compare(head.size() + hexDigits + 3, message.size(), message) != 0 ||
      text.size() < head.size() + hexDigits + 3 + message.size() + 2 ||
      text.size() > head.size() + hexDigits + 3 + message.size() + 3 ||
      text.compare(text.size() - 2, 2, "\r\n") != 0) {
    Fail("the application error text is out of shape");
  }
}

void CheckClipboardText(std::string_view caption, std::string_view text,
                        const std::vector<std::string>& buttons) {
  const std::string divider = std::string(27, '-') + "\r\n";
  std::string expected =
      divider + std::string(caption) + "\r\n" + divider + std::string(text) + "\r\n" + divider;
  for (const auto& button : buttons) {
    for (const char c : button) {
      if (c != '&') expected += c;
    }
    expected += "   ";
  }
  expected += "\r\n" + divider;
  if (BoxClipboardText(caption, text, buttons) != expected) Fail("the clipboard text differs");
}

// a * b / c to the nearest whole number, halves away from zero.
void CheckMulDivRound(int a, int b, int c) {
  if (c == 0) return;  // never asked: the divisor is a screen density or a fixed ratio
  const __int128 product = static_cast<__int128>(a) * b;
  const __int128 exact = product / c;
  if (exact > std::numeric_limits<int>::max() - 1 || exact < std::numeric_limits<int>::min() + 1) {
    return;  // no window is two billion pixels wide
  }
  const __int128 q = MulDivRound(a, b, c);
  __int128 twiceError = 2 * (product - q * c);
  if (twiceError < 0) twiceError = -twiceError;
  const __int128 divisor = c < 0 ? -static_cast<__int128>(c) : c;
  if (twiceError > divisor) Fail("MulDivRound is not the nearest whole number");
  if (twiceError == divisor) {
    const __int128 qc = q * c;
    if ((qc < 0 ? -qc : qc) < (product < 0 ? -product : product)) {
      Fail("MulDivRound rounds a half toward zero");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool doubleByte = input.ConsumeBool();
  const LeadBytePredicate isLeadByte = doubleByte ? IsShiftJisLeadByte : NoLeadBytes;
  const CharLowerFunction lower = doubleByte ? AsciiLower : AnsiLower;
  const int a = input.ConsumeIntegral<int>();
  const int b = input.ConsumeIntegral<int>();
  const int c = input.ConsumeIntegral<int>();
  const auto address = reinterpret_cast<const void*>(input.ConsumeIntegral<std::uintptr_t>());
  const std::string first = input.ConsumeRandomLengthString();
  const std::string second = input.ConsumeRandomLengthString();
  std::vector<std::string> buttons;
  while (input.remaining_bytes() > 0 && buttons.size() < 4) {
    buttons.push_back(input.ConsumeRandomLengthString());
  }

  for (const std::string_view delimiters :
       {kPosixPathDelimiters, kWindowsPathDelimiters, std::string_view(".")}) {
    CheckSearches(first, delimiters, isLeadByte);
    CheckTitle(first, delimiters, isLeadByte, lower);
  }
  CheckErrorTexts(first, second, address, second, isLeadByte);
  CheckClipboardText(first, second, buttons);
  CheckMulDivRound(a, b, c);
  return 0;
}
